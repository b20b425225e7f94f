#include "base/open_notices.h"

#include "base/text_column.h"
#include "notarix.h"

namespace {

// English, French, Korean, Chinese. %1 path, %2 reason.
const char* const kNotOpened[4] = {
    "The song %1 could not be opened%2. Choose another MIDI file (.mid).",
    "Le morceau %1 n'a pas pu être ouvert%2. Choisissez un autre fichier MIDI (.mid).",
    "%1 곡을 열 수 없습니다%2. 다른 MIDI 파일(.mid)을 선택하세요.",
    "无法打开乐曲 %1%2。请选择其他 MIDI 文件（.mid）。",
};

struct LoadReason {
    int loadError;
    const char* text[4];
};

// The reasons a user meets: a file gone, unreadable, of another kind, cut short or without notes.
const LoadReason kLoadReasons[] = {
    {NX_LOAD_FILE_NOT_FOUND, {"file not found", "fichier introuvable", "파일이 없습니다", "找不到文件"}},
    {NX_LOAD_UNREADABLE,
     {"the file cannot be read", "le fichier ne peut pas être lu", "파일을 읽을 수 없습니다", "无法读取文件"}},
    {NX_LOAD_NOT_MIDI, {"not a MIDI file", "ce n'est pas un fichier MIDI", "MIDI 파일이 아닙니다", "不是 MIDI 文件"}},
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
