// The Simplified Chinese texts of the pages, one property per key; the four tables hold the same keys.
import QtQuick 2.15

QtObject {
    // audio effects
    readonly property string pst_audio_effect: "音效"
    readonly property string pst_effect_equalizer: "均衡器"
    readonly property string pst_effect_reverb: "混响"
    readonly property string pst_preset_select: "选择预设"

    // songs and playback
    readonly property string pst_open_song: "打开乐曲"
    readonly property string pst_close_song: "关闭乐曲"
    readonly property string pst_play: "播放"
    readonly property string pst_pause: "暂停"
    readonly property string pst_stop: "停止"
    readonly property string pst_to_start: "回到开头"
    readonly property string pst_next_measure: "下一小节"
    readonly property string pst_repeat: "重复"
    readonly property string pst_record: "录音"
    readonly property string pst_tempo: "速度"
    readonly property string pst_key_shift: "移调"
    readonly property string pst_metronome: "节拍器"
    readonly property string pst_count_in: "预备拍"
    readonly property string pst_print: "打印"
    readonly property string pst_no_song: "没有打开的乐曲。"
    readonly property string pst_open_failed: "无法打开该乐曲。"

    // pages
    readonly property string pst_songs: "曲目"
    readonly property string pst_search: "搜索"
    readonly property string pst_recent: "最近播放"
    readonly property string pst_albums: "专辑"
    readonly property string pst_practice: "练习"
    readonly property string pst_login: "登录"
    readonly property string pst_logout: "退出登录"
    readonly property string pst_exit: "退出"

    // settings
    readonly property string pst_settings: "设置"
    readonly property string pst_score: "乐谱"
    readonly property string pst_show_keyboard: "显示键盘"
    readonly property string pst_hide_keyboard: "隐藏键盘"
    readonly property string pst_general: "常规"
    readonly property string pst_language: "语言"
    readonly property string pst_language_next_start: "新语言将在下次启动时生效。"
    readonly property string pst_sound: "声音"
    readonly property string pst_volume: "音量"
    readonly property string pst_instrument: "乐器"
    readonly property string pst_keyboard: "键盘"
    readonly property string pst_midi_input: "MIDI 输入"

    // buttons and notices
    readonly property string pst_ok: "确定"
    readonly property string pst_cancel: "取消"
    readonly property string pst_yes: "是"
    readonly property string pst_no: "否"
    readonly property string pst_close: "关闭"
    readonly property string pst_warning: "警告"
    readonly property string pst_notice: "提示"
    readonly property string pst_loading: "正在加载…"
    readonly property string pst_update_available: "有新版本可用。"
    readonly property string pst_update: "更新"
    readonly property string pst_cannot_close_downloading: "音色库仍在下载中，请在下载完成后再关闭程序。"

    // song library and web service
    readonly property string pst_playlists: "播放列表"
    readonly property string pst_download_midi_fail: "MIDI 下载失败。请检查网络连接。"
    readonly property string pst_get_cate_list: "无法加载歌曲列表。请检查网络连接。"
    // casting
    readonly property string pst_cast: "Cast"
    readonly property string pst_my_ip: "我的 Ip"
    readonly property string pst_host_mode: "主机模式"
    readonly property string pst_client_mode: "客服模式"
    readonly property string pst_general_mode: "一般模式"
    readonly property string pst_new_repair: "刷新"
    readonly property string pst_remote_monitor_mode: "Remote Monitor Mode"
    readonly property string pst_remote_mode: "Remote Mode"
    readonly property string pst_mix_mode_1: "Mix Mode#1"
    readonly property string pst_mix_mode_2: "Mix Mode#2"
    readonly property string pst_ip_address: "IP 地址"
    readonly property string pst_ip_connect: "链接"
    readonly property string pst_ip_connected: "连接的"
    readonly property string pst_on_casting: "它在Casting中不起作用。"
}
