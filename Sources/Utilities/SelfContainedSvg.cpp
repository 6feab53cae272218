#include "Utilities/SelfContainedSvg.hpp"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tessarune::SelfContainedSvg {

namespace {

bool keeps(QStringView element, const QXmlStreamAttribute& attribute) {
    if (attribute.name() != u"href") {
        return true;
    }
    const QStringView value = attribute.value().trimmed();
    if (element == u"image") {
        return value.startsWith(u"data:"); // an image's "#fragment" is read as a file name
    }
    return value.startsWith(u'#');
}

} // namespace

std::optional<QByteArray> from(const QByteArray& data) {
    if (data.startsWith("\x1f\x8b")) {
        return std::nullopt;
    }
    QXmlStreamReader reader(data);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    bool sawRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement: {
            if (!sawRoot && reader.name() != u"svg") {
                return std::nullopt;
            }
            sawRoot = true;
            // Names are written as they were spelled: the renderer looks attributes up by their
            // prefixed names.
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
                writer.writeAttribute(declaration.prefix().isEmpty()
                                          ? QStringLiteral("xmlns")
                                          : QStringLiteral("xmlns:") + declaration.prefix().toString(),
                                      declaration.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (keeps(reader.name(), attribute)) {
                    writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA()) {
                writer.writeCDATA(reader.text().toString());
            } else {
                writer.writeCharacters(reader.text().toString());
            }
            break;
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        default:
            // Comments, processing instructions and the DTD are dropped: the renderer needs none of
            // them, and entities were already expanded into the text.
            break;
        }
    }
    if (reader.hasError() || !sawRoot) {
        return std::nullopt;
    }
    return out;
}

} // namespace tessarune::SelfContainedSvg
