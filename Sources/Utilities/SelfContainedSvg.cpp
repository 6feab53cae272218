#include "Utilities/SelfContainedSvg.hpp"

#include "Utilities/BoundedDecode.hpp"
#include "Utilities/InlineBudget.hpp"
#include "Utilities/PictureDecodes.hpp"
#include "Utilities/PlainPicture.hpp"

#include <QBuffer>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tessarune::SelfContainedSvg {

namespace {

// Documents inside documents deeper than this are dropped rather than followed.
constexpr int deepestNesting = 4;
// A picture held inline is kept at most this large: the renderer decodes what it holds whole, on
// whichever thread draws the document.
constexpr int largestInlineSide = 1024;

std::optional<QByteArray> filtered(const QByteArray& data, int depth, InlineBudget& budget);

// What an <image>'s inline "data:" reference becomes. The renderer decodes the text after its last
// "base64," and reads those bytes as whatever format their content shows, whatever type the reference
// names: an SVG document there would load the files its own <image>s name. So the bytes are told apart
// the same way, an SVG document is filtered like the outer one, and the reference is written back
// holding exactly what was checked. A raster picture is decoded here, under the bounds and the time
// of PictureDecodes, since the renderer decodes it with neither, and kept as its reader was given it
// here (PlainPicture); one larger than a square of largestInlineSide, an ICO, or one past what the
// pictures kept as their own bytes may cost together, is written back as decoded (at most that
// size), as a PNG. Nothing when it is better dropped (no inline bytes, bytes of no known format or past the
// bounds, past what the document's pictures may take decoded, a document that cannot be filtered or
// lies too deep).
std::optional<QString> inlineImage(QStringView value, int depth, InlineBudget& budget) {
    const qsizetype marker = value.lastIndexOf(u"base64,");
    if (marker < 0) {
        return std::nullopt; // the renderer draws nothing for it
    }
    const QByteArray bytes = QByteArray::fromBase64(value.mid(marker + 7).toLatin1());
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty()) {
        return std::nullopt;
    }
    if (!format.startsWith("svg")) {
        QSize natural;
        const std::chrono::nanoseconds started = PictureDecodes::threadTime();
        const QImage checked = BoundedDecode::image(bytes, largestInlineSide, nullptr, &natural, budget.left());
        const std::chrono::nanoseconds cost = PictureDecodes::threadTime() - started;
        if (checked.isNull() || !budget.take(PictureDecodes::statedBytes(checked.size(), checked.depth()))) {
            return std::nullopt;
        }
        // An ICO's reader marks its picture with a text of its own, and reads a PNG it holds with all
        // that PNG carries.
        const bool icon = format == "ico" || format == "cur";
        if (!icon && checked.size() == natural && budget.keepAsItStands(cost)) {
            return QStringLiteral("data:image/%1;base64,%2")
                .arg(QString::fromLatin1(format), QString::fromLatin1(PlainPicture::of(bytes, format).toBase64()));
        }
        QByteArray smaller;
        QBuffer out(&smaller);
        out.open(QIODevice::WriteOnly);
        if (!checked.save(&out, "png")) {
            return std::nullopt;
        }
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(smaller.toBase64());
    }
    if (depth >= deepestNesting) {
        return std::nullopt;
    }
    const std::optional<QByteArray> own = filtered(bytes, depth + 1, budget);
    if (!own) {
        return std::nullopt;
    }
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(own->toBase64());
}

// The value an attribute keeps, or nothing when it goes.
std::optional<QString> kept(QStringView element, const QXmlStreamAttribute& attribute, int depth,
                            InlineBudget& budget) {
    if (attribute.name() != u"href") {
        return attribute.value().toString();
    }
    const QStringView value = attribute.value().trimmed();
    if (element == u"image") {
        // An image's "#fragment" is read as a file name: only inline data stays.
        return value.startsWith(u"data:") ? inlineImage(value, depth, budget) : std::nullopt;
    }
    return value.startsWith(u'#') ? std::optional<QString>(attribute.value().toString()) : std::nullopt;
}

std::optional<QByteArray> filtered(const QByteArray& data, int depth, InlineBudget& budget) {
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
                if (const std::optional<QString> value = kept(reader.name(), attribute, depth, budget)) {
                    writer.writeAttribute(attribute.qualifiedName().toString(), *value);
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

} // namespace

std::optional<QByteArray> from(const QByteArray& data, std::chrono::milliseconds time) {
    InlineBudget budget(time);
    return filtered(data, 0, budget);
}

} // namespace tessarune::SelfContainedSvg
