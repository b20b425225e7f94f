/*
 * Turns a reply body into rows of field texts in one forward pass over the XML, without building a
 * tree. Rows and count gather in locals and reach the members only when the reader ends without an
 * error, so a body that breaks off halfway gives no rows rather than some.
 */
#include "library/service_reply.h"

#include <QXmlStreamReader>

#include "library/service_xml.h"

ServiceReply::ServiceReply(const QByteArray& body) {
    QXmlStreamReader reader(body);
    QList<QMap<QString, QString>> rows;
    int total = 0;
    bool rootSeen = false;
    int depth = 0;
    int rowDepth = -1;  // depth of the open "row", -1 outside one
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (!checkServiceXmlDepth(reader, depth)) break;
            if (!rootSeen) {
                rootSeen = true;
                bool ok = false;
                const int value = reader.attributes().value(QLatin1String("total_record")).toInt(&ok);
                total = ok ? value : 0;
            }
            // With the root at depth 1 and a row at 2, the row's fields sit at 3. This test comes
            // before the one for "row", so a field that is itself named "row" stays a field.
            if (rowDepth >= 0 && depth == rowDepth + 1) {
                const QString name = reader.name().toString();
                const QString text = readNestedText(reader, depth);
                --depth;  // the end element has been read
                if (!rows.last().contains(name)) rows.last().insert(name, text);
            } else if (rowDepth < 0 && reader.name() == QLatin1String("row")) {
                rowDepth = depth;
                rows.append(QMap<QString, QString>());
            }
        } else if (reader.isEndElement()) {
            if (depth == rowDepth) rowDepth = -1;
            --depth;
        }
    }
    if (reader.hasError()) {
        problem_ = nestsTooDeeply(reader) ? Problem::TooDeep : Problem::NotXml;
        return;
    }
    rows_ = rows;
    totalRecord_ = total;
}

QString ServiceReply::field(int row, const QString& name) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row).value(name) : QString();
}
