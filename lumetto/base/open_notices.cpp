#include "base/open_notices.h"

#include "base/text_column.h"

namespace {

// English, French, Korean, Chinese. %1 path, %2 reason.
const char* const kNotOpened[4] = {
    "The song %1 could not be opened%2. Choose another MIDI file (.mid).",
    "Le morceau %1 n'a pas pu être ouvert%2. Choisissez un autre fichier MIDI (.mid).",
    "%1 곡을 열 수 없습니다%2. 다른 MIDI 파일(.mid)을 선택하세요.",
    "无法打开乐曲 %1%2。请选择其他 MIDI 文件（.mid）。",
};

}  // namespace

QString songNotOpenedText(const QString& path, const QString& reason, int language) {
    const QString why = reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
    return QString::fromUtf8(kNotOpened[textColumn(language)]).arg(path, why);
}
