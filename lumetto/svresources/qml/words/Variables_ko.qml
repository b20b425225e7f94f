// The Korean texts of the pages, one property per key; the four tables hold the same keys.
import QtQuick 2.15

QtObject {
    // audio effects
    readonly property string pst_audio_effect: "효과"
    readonly property string pst_effect_equalizer: "이퀄라이저"
    readonly property string pst_effect_reverb: "리버브"
    readonly property string pst_preset_select: "프리셋 선택"

    // songs and playback
    readonly property string pst_open_song: "곡 열기"
    readonly property string pst_close_song: "곡 닫기"
    readonly property string pst_play: "재생"
    readonly property string pst_pause: "일시정지"
    readonly property string pst_stop: "정지"
    readonly property string pst_to_start: "처음으로"
    readonly property string pst_next_measure: "다음 마디"
    readonly property string pst_repeat: "반복"
    readonly property string pst_record: "녹음"
    readonly property string pst_tempo: "빠르기"
    readonly property string pst_key_shift: "조옮김"
    readonly property string pst_metronome: "메트로놈"
    readonly property string pst_count_in: "예비박"
    readonly property string pst_print: "인쇄"
    readonly property string pst_no_song: "열린 곡이 없습니다."
    readonly property string pst_open_failed: "곡을 열 수 없습니다."

    // pages
    readonly property string pst_songs: "곡 목록"
    readonly property string pst_search: "검색"
    readonly property string pst_recent: "최근 연주곡"
    readonly property string pst_albums: "앨범"
    readonly property string pst_practice: "연습"
    readonly property string pst_login: "로그인"
    readonly property string pst_logout: "로그아웃"
    readonly property string pst_exit: "종료"

    // settings
    readonly property string pst_settings: "설정"
    readonly property string pst_score: "악보"
    readonly property string pst_show_keyboard: "건반 보기"
    readonly property string pst_hide_keyboard: "건반 숨기기"
    readonly property string pst_general: "일반"
    readonly property string pst_language: "언어"
    readonly property string pst_language_next_start: "새 언어는 다음 실행부터 적용됩니다."
    readonly property string pst_sound: "사운드"
    readonly property string pst_volume: "볼륨"
    readonly property string pst_instrument: "악기"
    readonly property string pst_keyboard: "건반"
    readonly property string pst_midi_input: "MIDI 입력"

    // buttons and notices
    readonly property string pst_ok: "확인"
    readonly property string pst_cancel: "취소"
    readonly property string pst_yes: "예"
    readonly property string pst_no: "아니요"
    readonly property string pst_close: "닫기"
    readonly property string pst_warning: "경고"
    readonly property string pst_notice: "알림"
    readonly property string pst_loading: "불러오는 중…"
    readonly property string pst_update_available: "새 버전이 있습니다."
    readonly property string pst_update: "업데이트"
    readonly property string pst_cannot_close_downloading: "사운드 라이브러리를 내려받는 중입니다. 끝난 뒤에 프로그램을 닫아 주세요."

    // song library and web service
    readonly property string pst_playlists: "재생 목록"
    readonly property string pst_download_midi_fail: "MIDI 다운로드에 실패했습니다. 네트워크 연결을 확인하세요."
    readonly property string pst_get_cate_list: "곡 목록을 불러오지 못했습니다. 네트워크 연결을 확인하세요."
    // casting
    readonly property string pst_cast: "캐스트"
    readonly property string pst_my_ip: "내 Ip"
    readonly property string pst_host_mode: "호스트 모드"
    readonly property string pst_client_mode: "클라이언트 모드"
    readonly property string pst_general_mode: "일반 모드"
    readonly property string pst_new_repair: "새로 고침"
    readonly property string pst_remote_monitor_mode: "Remote Monitor Mode"
    readonly property string pst_remote_mode: "Remote Mode"
    readonly property string pst_mix_mode_1: "Mix Mode#1"
    readonly property string pst_mix_mode_2: "Mix Mode#2"
    readonly property string pst_ip_address: "IP 주소"
    readonly property string pst_ip_connect: "연결"
    readonly property string pst_ip_connected: "연결됨"
    readonly property string pst_on_casting: "캐스팅중이어서 작동하지 않습니다."
}
