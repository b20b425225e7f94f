/*
 * Makes a title fit for a file name in two passes around safeFileName: the first turns control
 * characters and lone surrogates into underscores, the second copies whole characters until the
 * next would pass the byte limit.
 */
#include "shell/title_file_name.h"

#include "base/text_utils.h"

namespace {

int utf8Bytes(uint code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

}  // namespace

QString titleFileName(const QString& title) {
    QString marked;
    marked.reserve(title.size());
    for (int i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        // A whole pair is copied at once and its second half skipped, so only lone halves reach
        // the next branch.
        if (c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate()) {
            marked.append(c).append(title.at(++i));
        } else if (c.isSurrogate() || c.category() == QChar::Other_Control) {
            marked.append(QChar('_'));
        } else {
            marked.append(c);
        }
    }
    const QString safe = safeFileName(marked);
    QString out;
    int bytes = 0;
    for (int i = 0; i < safe.size(); ++i) {
        const bool pair = safe.at(i).isHighSurrogate() && i + 1 < safe.size();
        const uint code = pair ? QChar::surrogateToUcs4(safe.at(i), safe.at(i + 1)) : safe.at(i).unicode();
        bytes += utf8Bytes(code);
        // Hangul syllables take 3 bytes each, so 66 of them fit (198 bytes) and the 67th, reaching
        // 201, is dropped whole.
        if (bytes > kMaxTitleFileBytes) break;
        out.append(safe.at(i));
        if (pair) out.append(safe.at(++i));
    }
    return out;
}
