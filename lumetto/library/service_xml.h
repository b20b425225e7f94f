// Reading the web service's XML without recursion and with a bound on how deep its elements
// nest, so that a hostile reply cannot exhaust the stack or the time of the reader.
#ifndef LUMETTO_LIBRARY_SERVICE_XML_H
#define LUMETTO_LIBRARY_SERVICE_XML_H

#include <QString>
#include <QXmlStreamReader>

// Elements nested deeper than this (counted from the document's root) make a reply unreadable.
constexpr int kMaxServiceXmlDepth = 32;

// The text inside the current start element, its children's text included, read up to and with
// its end element (what readElementText(IncludeChildElements) gives, without its recursion).
// `depth` is the start element's depth from the root (1 for the root); an element below it past
// kMaxServiceXmlDepth raises an error on the reader and gives the empty text.
QString readNestedText(QXmlStreamReader& reader, int depth);

// Raises "elements nest too deeply" on the reader when `depth` is past kMaxServiceXmlDepth.
bool checkServiceXmlDepth(QXmlStreamReader& reader, int depth);
// Whether the reader's error is the one raised above.
bool nestsTooDeeply(const QXmlStreamReader& reader);

// Whether `xml` is well-formed as far as it goes and nests no deeper than maxDepth: the check
// before a reader that recurses (TinyXML) is given outside text.
bool xmlNestsAtMost(const QByteArray& xml, int maxDepth);

#endif
