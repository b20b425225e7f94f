#include "base/open_notices.h"

#include "base/text_column.h"
#include "notarix.h"

namespace {

// English, French, Korean, Chinese. %1 path, %2 reason. The roads a user has to another song:
// the Songs page, or a file named when the program starts.
const char* const kNotOpened[4] = {
    "The song %1 could not be opened%2. Choose a song on the Songs page, or start the program with "
    "another MIDI file (.mid).",
    "Le morceau %1 n'a pas pu être ouvert%2. Choisissez un morceau dans la page Morceaux, ou lancez le "
    "programme avec un autre fichier MIDI (.mid).",
    "%1 곡을 열 수 없습니다%2. 곡 목록에서 곡을 고르거나, 다른 MIDI 파일(.mid)로 프로그램을 시작하세요.",
    "无法打开乐曲 %1%2。请在“曲目”页中选择乐曲，或用其他 MIDI 文件（.mid）启动程序。",
};

// %1 song, %2 the tracks read of the file's, %3 the bars; a file of one track and one bar have
// words of their own.
struct DamagedTexts {
    const char* text;
    const char* oneTrack;
    const char* tracks;
    const char* oneBar;
    const char* bars;
};
const DamagedTexts kDamaged[4] = {
    {"The file of the song %1 is damaged. It opened with what could be read: %2, %3.", "its only track",
     "%1 of its %2 tracks", "1 bar", "%1 bars"},
    {"Le fichier du morceau %1 est endommagé. Il a été ouvert avec ce qui a pu être lu : %2, %3.",
     "sa seule piste", "%1 de ses %2 pistes", "1 mesure", "%1 mesures"},
    {"%1 곡의 파일이 손상되었습니다. 읽을 수 있는 부분만 열었습니다: %2, %3.", "하나뿐인 트랙",
     "트랙 %2개 중 %1개", "1마디", "%1마디"},
    {"乐曲 %1 的文件已损坏。已打开能读取的部分：%2，%3。", "唯一的音轨", "%2 个音轨中的 %1 个",
     "1 小节", "%1 小节"},
};

struct LoadReason {
    int loadError;
    const char* text[4];
};

// The reasons a user meets: a file gone, unreadable, a folder, of another kind, cut short or
// without notes.
const LoadReason kLoadReasons[] = {
    {NX_LOAD_FILE_NOT_FOUND, {"file not found", "fichier introuvable", "파일이 없습니다", "找不到文件"}},
    {NX_LOAD_UNREADABLE,
     {"the file cannot be read", "le fichier ne peut pas être lu", "파일을 읽을 수 없습니다", "无法读取文件"}},
    {NX_LOAD_NOT_MIDI, {"not a MIDI file", "ce n'est pas un fichier MIDI", "MIDI 파일이 아닙니다", "不是 MIDI 文件"}},
    {NX_LOAD_FOLDER,
     {"it is a folder, not a file", "c'est un dossier, pas un fichier", "파일이 아니라 폴더입니다",
      "这是文件夹，不是文件"}},
    {NX_LOAD_DAMAGED_CHUNK,
     {"the file is damaged", "le fichier est endommagé", "파일이 손상되었습니다", "文件已损坏"}},
    {NX_LOAD_NO_SONG,
     {"it holds no notes to show", "il ne contient aucune note à afficher", "표시할 음표가 없습니다",
      "没有可显示的音符"}},
};

}  // namespace

QString loadReasonText(int loadError, const QString& engineText, int language) {
    for (const LoadReason& reason : kLoadReasons)
        if (reason.loadError == loadError) return QString::fromUtf8(reason.text[textColumn(language)]);
    return engineText;
}

QString songNotOpenedText(const QString& path, const QString& reason, int language) {
    const QString why = reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
    return QString::fromUtf8(kNotOpened[textColumn(language)]).arg(path, why);
}

QString songDamagedText(const QString& song, int tracksRead, int tracksNamed, int bars, int language) {
    const DamagedTexts& texts = kDamaged[textColumn(language)];
    const QString tracks = tracksNamed == 1 ? QString::fromUtf8(texts.oneTrack)
                                            : QString::fromUtf8(texts.tracks).arg(tracksRead).arg(tracksNamed);
    const QString measures = bars == 1 ? QString::fromUtf8(texts.oneBar) : QString::fromUtf8(texts.bars).arg(bars);
    return QString::fromUtf8(texts.text).arg(song, tracks, measures);
}
