// Reading the service's XML replies: "row" elements with one child element per field, and
// the root attribute "total_record". The XML declaration names the encoding.
#ifndef LUMETTO_LIBRARY_SERVICE_REPLY_H
#define LUMETTO_LIBRARY_SERVICE_REPLY_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class ServiceReply {
public:
    enum class Problem { None, NotXml, TooDeep };

    // An empty or broken body reads as a reply without rows and without a count. Elements
    // nested deeper than kMaxServiceXmlDepth make the body broken.
    explicit ServiceReply(const QByteArray& body);

    int rowCount() const { return rows_.size(); }
    // The text of the row's first child element of that name; empty without one.
    QString field(int row, const QString& name) const;
    // "total_record" of the root element; 0 when missing or not a number.
    int totalRecord() const { return totalRecord_; }
    // Why the body gave no rows: not XML (an empty body among them), or nested too deeply.
    Problem problem() const { return problem_; }

private:
    QList<QMap<QString, QString>> rows_;
    int totalRecord_ = 0;
    Problem problem_ = Problem::None;
};

#endif
