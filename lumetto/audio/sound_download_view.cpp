/*
 * Turns the state of a download run into property writes on the page's objects and into notices in
 * four languages. The page objects are reached by property name alone and may be null, and no
 * state is kept between calls. Each phrase is a table row with four columns; textColumn picks the
 * column from the language number, and the public functions do this once before whyText or a table
 * is read. The texts are UTF-8 literals, so each goes through fromUtf8 before arg fills its
 * marker.
 */
#include "audio/sound_download_view.h"

#include <QStringList>
#include <QVariant>

#include "base/text_column.h"

namespace {

using Why = SoundDownload::FailedFile::Why;

// English, French, Korean, Chinese; "%1" is the HTTP status where there is one.
const char* const kWhy[][4] = {
    {"the server answered %1", "le serveur a répondu %1", "서버 응답 %1", "服务器返回 %1"},
    {"no answer from the server", "pas de réponse du serveur", "서버 응답 없음", "服务器无响应"},
    {"larger than listed", "plus grand que prévu", "목록보다 큼", "大于列出的大小"},
    {"larger than any library file may be", "plus grand que tout fichier de la bibliothèque ne peut l'être",
     "라이브러리 파일의 최대 크기보다 큼", "超过音色库文件允许的最大大小"},
    {"shorter than listed", "plus court que prévu", "목록보다 작음", "小于列出的大小"},
    {"checksum differs", "somme de contrôle différente", "체크섬 불일치", "校验和不符"},
    {"could not be written on this computer", "impossible à écrire sur cet ordinateur", "이 컴퓨터에 쓸 수 없음",
     "无法写入本机"},
};

const char* const kNoList[4] = {"the server's file list could not be read",
                                "la liste des fichiers du serveur est illisible",
                                "서버의 파일 목록을 읽을 수 없습니다", "无法读取服务器的文件列表"};
const char* const kCompressed[4] = {"sent compressed, which was not asked for",
                                    "envoyé compressé, ce qui n'était pas demandé", "요청하지 않은 압축 형식으로 전송됨",
                                    "以未请求的压缩格式发送"};
// "%1" is the count of redirects followed.
const char* const kTooManyRedirects[4] = {"redirected more than %1 times", "redirigé plus de %1 fois",
                                          "%1번 넘게 리디렉션됨", "重定向超过 %1 次"};
const char* const kRedirectToHttp[4] = {"redirected from https down to http", "redirigé de https vers http",
                                        "https에서 http로 리디렉션됨", "从 https 重定向到 http"};
const char* const kRedirectOffTheWeb[4] = {"redirected to an address off the web", "redirigé vers une adresse hors du web",
                                           "웹이 아닌 주소로 리디렉션됨", "重定向到非网络地址"};
const char* const kMore[4] = {"and %1 more", "et %1 de plus", "외 %1개", "另有 %1 个"};
// The marker takes the joined list of failures that soundDownloadFailureText builds, so each
// translation needs exactly one.
const char* const kFailure[4] = {
    "The sound library download failed: %1. The installed library was not changed; files that arrived "
    "whole are kept. Choose \"High quality\" again to retry.",
    "Le téléchargement de la bibliothèque de sons a échoué : %1. La bibliothèque installée n'a pas changé ; "
    "les fichiers arrivés entiers sont conservés. Choisissez à nouveau « Haute qualité » pour réessayer.",
    "사운드 라이브러리 다운로드에 실패했습니다: %1. 설치된 라이브러리는 바뀌지 않았으며, 온전히 받은 파일은 "
    "보관됩니다. 다시 시도하려면 \"고음질\"을 다시 선택하십시오.",
    "音色库下载失败：%1。已安装的音色库未改变；完整到达的文件已保留。请再次选择“高品质”重试。"};
const char* const kFailedLine[4] = {"Download failed.", "Échec du téléchargement.", "다운로드에 실패했습니다.",
                                    "下载失败。"};

// The row numbers into kWhy are written by hand, so a row inserted there shifts the ones used
// here. The status field has two uses: the HTTP status for ServerAnswer, where 0 or less means no
// answer came, and the redirect count for TooManyRedirects.
QString whyText(const SoundDownload::FailedFile& file, int col) {
    switch (file.why) {
        case Why::ServerAnswer:
            return file.status > 0 ? QString::fromUtf8(kWhy[0][col]).arg(file.status) : QString::fromUtf8(kWhy[1][col]);
        case Why::LongerThanListed: return QString::fromUtf8(kWhy[2][col]);
        case Why::LongerThanAllowed: return QString::fromUtf8(kWhy[3][col]);
        case Why::ShorterThanListed: return QString::fromUtf8(kWhy[4][col]);
        case Why::ChecksumDiffers: return QString::fromUtf8(kWhy[5][col]);
        case Why::NotWritten: return QString::fromUtf8(kWhy[6][col]);
        case Why::NoList: return QString::fromUtf8(kNoList[col]);
        case Why::Compressed: return QString::fromUtf8(kCompressed[col]);
        case Why::TooManyRedirects: return QString::fromUtf8(kTooManyRedirects[col]).arg(file.status);
        case Why::RedirectToHttp: return QString::fromUtf8(kRedirectToHttp[col]);
        case Why::RedirectOffTheWeb: return QString::fromUtf8(kRedirectOffTheWeb[col]);
    }
    // Reached only by a value without a case above. Leaving out a default lets the compiler warn
    // when a new reason has no text.
    return QString();
}

}  // namespace

QString soundDownloadLogText(const QString& text, qint64 value, qint64 max) {
    if (text.isEmpty() && value == 0 && max == 0) return QString();
    if (max <= 0) return text;
    // The sum is made in doubles, so even the largest qint64 cannot overflow, and the extra 1
    // keeps the quotient under 1 when value equals max. For example, 512 of 1023 gives 512 / 1024,
    // shown as 50.0.
    const double percent = static_cast<double>(value) / (static_cast<double>(max) + 1.0) * 100.0;
    // The text is appended rather than put through the format, so a percent sign inside it stays
    // as it is.
    return QString::asprintf("%.1f", percent) + "%" + text;
}

void showSoundDownloadProgress(QObject* bar, QObject* logText, const QString& text, qint64 value, qint64 max) {
    if (bar != nullptr) {
        // Three cases meet here: max above 0 is a measured bar, the empty report ("", 0, 0) is a
        // bar at rest with "to" and "value" at 0, and anything else without a length is a moving
        // bar, given the range 100 and the value 0.
        const bool unknownLength = max <= 0 && !(text.isEmpty() && value == 0 && max == 0);
        bar->setProperty("indeterminate", unknownLength);
        // The bar's numbers are reals: byte counts past 2 GiB stay whole.
        bar->setProperty("to", unknownLength ? 100.0 : static_cast<double>(max));
        // Written after "to", so a bar that clamps its value to its range already has the new
        // upper end.
        bar->setProperty("value", unknownLength ? 0.0 : static_cast<double>(value));
    }
    if (logText != nullptr) logText->setProperty("text", soundDownloadLogText(text, value, max));
}

// Replaces the byte range of the run with a plain 0 to 100. The moving state is cleared as well,
// because a run can end before its length was known.
void showSoundDownloadEnd(QObject* bar, QObject* logText, bool completed, const QString& line) {
    if (bar != nullptr) {
        bar->setProperty("indeterminate", false);
        bar->setProperty("to", 100);
        bar->setProperty("value", completed ? 100 : 0);
    }
    if (logText != nullptr) logText->setProperty("text", line);
}

void showSoundLibraryChoice(QObject* highSound, QObject* generalSound, bool highQuality) {
    // The high-quality button first: the general button acts when it is turned on.
    if (highSound != nullptr) highSound->setProperty("checked", highQuality);
    // Takes the opposite value, so one of the two is on. With the general library in use, the
    // other button is already off when this one turns on.
    if (generalSound != nullptr) generalSound->setProperty("checked", !highQuality);
}

// Names the first three failures and counts the rest: five failed files give three entries and
// then "and 2 more".
QString soundDownloadFailureText(const QList<SoundDownload::FailedFile>& failed, int language) {
    const int col = textColumn(language);
    QStringList parts;
    constexpr int kNamed = 3;
    for (int i = 0; i < failed.size() && i < kNamed; ++i) {
        const SoundDownload::FailedFile& file = failed.at(i);
        // An entry without a file name shows its reason alone, without brackets.
        parts << (file.name.isEmpty() ? whyText(file, col) : file.name + " (" + whyText(file, col) + ")");
    }
    if (failed.size() > kNamed) parts << QString::fromUtf8(kMore[col]).arg(failed.size() - kNamed);
    // A single arg call fills the template, so a "%1" that happens to be in a file name is not
    // taken for a marker.
    return QString::fromUtf8(kFailure[col]).arg(parts.join(QStringLiteral(", ")));
}

QString soundDownloadFailedLine(int language) { return QString::fromUtf8(kFailedLine[textColumn(language)]); }
