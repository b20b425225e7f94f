#include "library/picture_svg.h"

#include <QHash>
#include <QRectF>
#include <QRegularExpression>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sides past this are only "too large"; they stay within an int.
constexpr double kLongestSide = 1 << 24;

// A length as the SVG reader takes the root's width or height: a number with a unit, in
// pixels, points left as they are written; `percent` when it is a share of the view box.
double rootLength(QString text, bool* percent) {
    text = text.trimmed();
    *percent = false;
    double factor = 1;
    if (text.endsWith(QLatin1Char('%'))) {
        text.chop(1);
        *percent = true;
    } else {
        static const struct {
            const char* unit;
            double factor;
        } kUnits[] = {{"px", 1}, {"pc", 1}, {"pt", 1}, {"mm", 3.543307}, {"cm", 35.43307}, {"in", 90}};
        for (const auto& unit : kUnits) {
            if (!text.endsWith(QLatin1String(unit.unit))) continue;
            text.chop(2);
            factor = unit.factor;
            break;
        }
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok) * factor;
    return ok && std::isfinite(value) && value > 0 ? std::min(value, kLongestSide) : 0;
}

int side(double value) { return static_cast<int>(std::min(value, kLongestSide)); }

// The size the SVG reader gives a document from its root element; invalid when it would take
// it from what the document draws.
QSize rootSize(const QXmlStreamAttributes& attributes) {
    bool widthPercent = false, heightPercent = false;
    const double width = rootLength(attributes.value(QLatin1String("width")).toString(), &widthPercent);
    const double height = rootLength(attributes.value(QLatin1String("height")).toString(), &heightPercent);
    QRectF viewBox;
    const QStringList numbers = attributes.value(QLatin1String("viewBox"))
                                    .toString()
                                    .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (numbers.size() == 4) {
        QVector<double> box;
        for (const QString& number : numbers) box.append(number.toDouble());
        if (std::isfinite(box[2]) && std::isfinite(box[3]) && box[2] > 0 && box[3] > 0)
            viewBox = QRectF(0, 0, std::min(box[2], kLongestSide), std::min(box[3], kLongestSide));
    }
    if (viewBox.isEmpty() && int(width) > 0 && int(height) > 0 && !widthPercent && !heightPercent)
        viewBox = QRectF(0, 0, width, height);
    if (int(width) <= 0 || int(height) <= 0) {
        if (viewBox.isEmpty()) return QSize();
        return QSize(side(std::round(viewBox.width())), side(std::round(viewBox.height())));
    }
    if ((widthPercent || heightPercent) && viewBox.isEmpty()) return QSize();
    return QSize(widthPercent ? side(std::round(0.01 * int(width) * viewBox.width())) : side(width),
                 heightPercent ? side(std::round(0.01 * int(height) * viewBox.height())) : side(height));
}

// Whether every url(...) in a style or attribute names a fragment of the document itself.
bool urlsAreLocal(const QString& text) {
    static const QRegularExpression url(QStringLiteral("url\\s*\\(\\s*['\"]?\\s*(.)"),
                                        QRegularExpression::CaseInsensitiveOption);
    auto found = url.globalMatch(text);
    while (found.hasNext())
        if (found.next().captured(1) != QLatin1String("#")) return false;
    return !text.contains(QLatin1String("@import"), Qt::CaseInsensitive);
}

// The elements as read: each one's parent and, for a <use>, the id it copies.
struct Element {
    int parent;
    QString copies;
};

// Elements drawn from the root, each <use> counting what it copies; past `limit` (or a copy of
// itself) the count stops at limit + 1.
qint64 drawnElements(const std::vector<Element>& elements, const QHash<QString, int>& ids, qint64 limit) {
    const int count = static_cast<int>(elements.size());
    std::vector<std::vector<int>> next(count);
    for (int i = 1; i < count; ++i) next[elements[i].parent].push_back(i);
    for (int i = 0; i < count; ++i) {
        const auto target = ids.constFind(elements[i].copies);
        if (!elements[i].copies.isEmpty() && target != ids.constEnd()) next[i].push_back(*target);
    }
    std::vector<qint64> drawn(count, -1);  // -1: not yet counted
    std::vector<bool> open(count, false);
    std::vector<std::pair<int, size_t>> stack{{0, 0}};
    open[0] = true;
    while (!stack.empty()) {
        auto& [at, edge] = stack.back();
        if (edge < next[at].size()) {
            const int to = next[at][edge++];
            if (open[to]) return limit + 1;  // a copy of itself
            if (drawn[to] < 0) {
                open[to] = true;
                stack.push_back({to, 0});
            }
            continue;
        }
        qint64 sum = 1;
        for (const int to : next[at]) sum = std::min(limit + 1, sum + drawn[to]);
        drawn[at] = sum;
        open[at] = false;
        stack.pop_back();
    }
    return drawn[0];
}

// Where the root element's start tag ends in the bytes so far: kNotYet while it has not come,
// kUnknown where the text does not begin as plain XML. Found without reading the comments and
// declarations before it as XML; `progress` keeps how far the bytes were read, so that reading
// again at every part that comes reads only what is new.
constexpr int kNotYet = -1;
constexpr int kUnknown = -2;
int rootTagEnd(const QByteArray& bytes, SvgProgress* progress) {
    const int count = bytes.size();
    int at = progress->at;
    if (at == 0 && bytes.startsWith("\xef\xbb\xbf")) at = 3;
    // Where the end of what starts at `at` is looked for: past what was read before.
    const auto from = [progress, &at](int start) { return std::max(start, progress->read - 2); };
    // Not yet: `read` is how far the end of what starts at `at` was looked for.
    const auto notYet = [progress, &at](int read) {
        progress->at = at;
        progress->read = read;
        return kNotYet;
    };
    for (;;) {
        while (at < count && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
        if (at + 4 > count) return notYet(at);
        if (bytes[at] != '<') return kUnknown;
        int end = -1;
        if (bytes.mid(at, 4) == "<!--") {
            end = bytes.indexOf("-->", from(at + 4));
            if (end < 0) return notYet(count);
            at = end + 3;
        } else if (bytes[at + 1] == '?') {
            end = bytes.indexOf("?>", from(at + 2));
            if (end < 0) return notYet(count);
            at = end + 2;
        } else if (bytes[at + 1] == '!') {  // a document type: no own declarations are taken
            end = bytes.indexOf('>', from(at + 2));
            if (bytes.indexOf('[', at) >= 0 && (end < 0 || bytes.indexOf('[', at) < end)) return kUnknown;
            if (end < 0) return notYet(count);
            at = end + 1;
        } else {  // the root's start tag, to its '>' outside quoted values
            int i = std::max(at + 1, progress->read);
            char quote = i == at + 1 ? 0 : progress->quote;
            for (; i < count; ++i) {
                const char c = bytes[i];
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    return i;
                }
            }
            progress->quote = quote;
            return notYet(count);
        }
        progress->read = 0;  // a new construct: its end is looked for from its start
    }
}

}  // namespace

SvgScan scanSvg(const QByteArray& bytes, bool whole, SvgProgress* progress) {
    SvgScan scan;
    // Not whole, only as far as the root's start tag, once it has come.
    SvgProgress fresh;
    const int rootEnd = whole ? kUnknown : rootTagEnd(bytes, progress != nullptr ? progress : &fresh);
    if (rootEnd == kNotYet) return scan;
    QXmlStreamReader reader(rootEnd >= 0 ? bytes.left(rootEnd + 1) : bytes);
    std::vector<Element> elements;
    std::vector<int> open;  // the elements not yet closed, innermost last
    QHash<QString, int> ids;
    bool inStyle = false;
    const auto refuse = [&scan](const QString& problem) {
        scan.problem = problem;
        return scan;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                if (!reader.entityDeclarations().isEmpty() || !reader.notationDeclarations().isEmpty())
                    return refuse(QStringLiteral("an SVG that declares entities is not taken"));
                break;
            case QXmlStreamReader::EntityReference:
                return refuse(QStringLiteral("an SVG that declares entities is not taken"));
            case QXmlStreamReader::ProcessingInstruction:
                if (reader.processingInstructionTarget().compare(QLatin1String("xml-stylesheet"), Qt::CaseInsensitive) == 0)
                    return refuse(QStringLiteral("an SVG with a style sheet of its own is not taken"));
                break;
            case QXmlStreamReader::StartElement: {
                const QStringRef name = reader.name();
                if (elements.empty()) {
                    if (name != QLatin1String("svg")) {
                        scan.otherXml = true;
                        return refuse(QStringLiteral("not a picture"));
                    }
                    scan.rootRead = true;
                    scan.size = rootSize(reader.attributes());
                    if (!whole) return scan;
                }
                if (name.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0 ||
                    name.compare(QLatin1String("feImage"), Qt::CaseInsensitive) == 0)
                    return refuse(QStringLiteral("an SVG that holds pictures is not taken"));
                if (open.size() >= size_t(kMaxSvgDepth))
                    return refuse(QStringLiteral("SVG elements nested deeper than %1").arg(kMaxSvgDepth));
                Element element{open.empty() ? -1 : open.back(), QString()};
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    const QString value = attribute.value().toString();
                    if (attribute.name() == QLatin1String("href")) {
                        if (!value.trimmed().startsWith(QLatin1Char('#')))
                            return refuse(QStringLiteral("an SVG that refers to other files is not taken"));
                        if (name == QLatin1String("use")) element.copies = value.trimmed().mid(1);
                    } else if (attribute.name() == QLatin1String("id")) {
                        ids.insert(value, static_cast<int>(elements.size()));
                    }
                    if (!urlsAreLocal(value)) return refuse(QStringLiteral("an SVG that refers to other files is not taken"));
                }
                open.push_back(static_cast<int>(elements.size()));
                elements.push_back(element);
                if (qint64(elements.size()) > kMaxSvgElements)
                    return refuse(QStringLiteral("more than %1 SVG elements").arg(kMaxSvgElements));
                inStyle = name == QLatin1String("style");
                break;
            }
            case QXmlStreamReader::EndElement:
                if (!open.empty()) open.pop_back();
                inStyle = false;
                break;
            case QXmlStreamReader::Characters:
                if (inStyle && !urlsAreLocal(reader.text().toString()))
                    return refuse(QStringLiteral("an SVG that refers to other files is not taken"));
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) {
        if (!whole && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) return scan;
        return refuse(QStringLiteral("not a readable SVG (%1)").arg(reader.errorString()));
    }
    if (!scan.rootRead) return refuse(QStringLiteral("not an SVG"));
    scan.elements = drawnElements(elements, ids, kMaxSvgElements);
    if (scan.elements > kMaxSvgElements)
        return refuse(QStringLiteral("an SVG that draws more than %1 elements").arg(kMaxSvgElements));
    return scan;
}
