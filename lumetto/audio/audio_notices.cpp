/*
 * Picks a fixed text by notice and language and returns it as a QString. Both tables are indexed
 * directly, by the enum's value or by the column that textColumn gives for the language, so the
 * order of their entries must match the enum and that column.
 */
#include "audio/audio_notices.h"

#include "base/text_column.h"

namespace {

// English, French, Korean, Chinese.
const char* const kNotices[][4] = {
    {"Please install asio driver before use.", "Installez le pilote asio avant utilisation.",
     "사용하시기 전에 아시오 드라이버를 설치하여 주십시오.", "知道使用前， 请安张asio驱动程序。"},
    {"WASAPI is avaliable from windows 7 or later version.",
     "WASAPI est disponible à partir de Windows 7 ou version ultérieure.",
     "WASAPI 는 Windows7 이상버전부터 사용하실수 있습니다.", "WASAPI可从更高版本的Windows7。"},
    {"Audio device setup failed.", "La configuration du périphérique audio a échoué.",
     "오디오 장치 설정에 실패하였습니다.", "音频设备设置失败。"},
    {"Download completed.", "Téléchargement terminé", "다운로드가 완료되었습니다.", "下载完成。"},
    {"The sound library server stopped answering. Check your network connection, then choose "
     "\"High quality\" again to resume the download.",
     "Le serveur de la bibliothèque de sons ne répond plus. Vérifiez votre connexion réseau, puis "
     "choisissez à nouveau « Haute qualité » pour reprendre le téléchargement.",
     "사운드 라이브러리 서버가 응답하지 않습니다. 네트워크 연결을 확인한 뒤 \"고음질\"을 다시 "
     "선택하여 다운로드를 이어 받으십시오.",
     "音色库服务器没有响应。请检查网络连接，然后再次选择“高品质”以继续下载。"},
    {"The ASIO driver is installed. Choose \"ASIO (Dravik)\" as the audio device to use it.",
     "Le pilote ASIO est installé. Choisissez « ASIO (Dravik) » comme périphérique audio pour l'utiliser.",
     "ASIO 드라이버가 설치되었습니다. 사용하려면 오디오 장치로 \"ASIO (Dravik)\"를 선택하십시오.",
     "ASIO 驱动程序已安装。请选择“ASIO (Dravik)”作为音频设备即可使用。"},
    {"The ASIO driver could not be installed.", "Le pilote ASIO n'a pas pu être installé.",
     "ASIO 드라이버를 설치하지 못했습니다.", "无法安装 ASIO 驱动程序。"},
    {"No audio output device could be opened: songs play without sound.",
     "Aucune sortie audio n'a pu être ouverte : la lecture se fait sans son.",
     "오디오 출력장치를 열 수 없어 소리 없이 재생합니다.", "无法打开音频输出设备，将静音播放。"},
};

// One row per language, in the column order of kNotices. Each is split around the device name
// because the wording after it differs: Korean ends with a whole phrase, English with a full stop.
const char* const kDeviceSet[][2] = {
    {"Audio device is set to ", "."},
    {"Le périphérique audio est défini sur ", "."},
    {"오디오 장치가 ", " (으)로 설정되었습니다."},
    {"音频设备设置为", " 。"},
};

}  // namespace

// The notice's value is the row number: DeviceFailed is 2 and picks the third row, so a new
// enumerator needs its row at the same place.
QString audioNoticeText(AudioNotice notice, int language) {
    return QString::fromUtf8(kNotices[static_cast<int>(notice)][textColumn(language)]);
}

// The device name goes in unchanged; the parts around it are decoded from UTF-8.
QString deviceSetNoticeText(const QString& device, int language) {
    const auto& parts = kDeviceSet[textColumn(language)];
    return QString::fromUtf8(parts[0]) + device + QString::fromUtf8(parts[1]);
}
