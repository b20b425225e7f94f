/*
 * Walks XML with loops and a depth counter instead of recursion. Nesting past the service limit is
 * raised as a custom error on the reader, which nestsTooDeeply later tells from malformed XML by
 * its text.
 */
#include "library/service_xml.h"

namespace {

const char* const kTooDeep = "elements nest too deeply";

}  // namespace

bool checkServiceXmlDepth(QXmlStreamReader& reader, int depth) {
    if (depth <= kMaxServiceXmlDepth) return true;
    reader.raiseError(QLatin1String(kTooDeep));
    return false;
}

bool nestsTooDeeply(const QXmlStreamReader& reader) {
    return reader.error() == QXmlStreamReader::CustomError && reader.errorString() == QLatin1String(kTooDeep);
}

QString readNestedText(QXmlStreamReader& reader, int depth) {
    QString text;
    int open = 1;
    while (open > 0 && !reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++open;
            // The caller's element is itself one of the open ones, hence the minus one: inside a
            // field at depth 3, the first child makes open 2 and is checked as depth 4.
            if (!checkServiceXmlDepth(reader, depth + open - 1)) return QString();
        } else if (reader.isEndElement()) {
            --open;
        } else if (reader.isCharacters() || reader.isEntityReference()) {
            text += reader.text();
        }
    }
    return reader.hasError() ? QString() : text;
}

bool xmlNestsAtMost(const QByteArray& xml, int maxDepth) {
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && ++depth > maxDepth) return false;
        if (reader.isEndElement()) --depth;
    }
    // Text that merely breaks off early passes, judged by its nesting up to there; other errors
    // fail.
    return !reader.hasError() || reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
}
