#include "Utilities/SelfContainedSvg.hpp"

#include "Utilities/PictureDecodes.hpp"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace tessarune::SelfContainedSvg {

namespace {

// Documents inside documents deeper than this are dropped rather than followed.
constexpr int deepestNesting = 4;

std::optional<QByteArray> filtered(const QByteArray& data, int depth);

// What an <image>'s inline "data:" reference becomes. The renderer decodes the text after its last
// "base64," and reads those bytes as whatever format their content shows, whatever type the reference
// names: an SVG document there would load the files its own <image>s name. So the bytes are told apart
// the same way, an SVG document is filtered like the outer one, and the reference is written back
// holding exactly what was checked. Nothing when it is better dropped (no inline bytes, bytes of no
// known format, a document that cannot be filtered or lies too deep).
std::optional<QString> inlineImage(QStringView value, int depth) {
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
        return QStringLiteral("data:image/%1;base64,%2").arg(QString::fromLatin1(format), QString::fromLatin1(bytes.toBase64()));
    }
    if (depth >= deepestNesting) {
        return std::nullopt;
    }
    const std::optional<QByteArray> own = filtered(bytes, depth + 1);
    if (!own) {
        return std::nullopt;
    }
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(own->toBase64());
}

// The value an attribute keeps, or nothing when it goes.
std::optional<QString> kept(QStringView element, const QXmlStreamAttribute& attribute, int depth) {
    if (attribute.name() != u"href") {
        return attribute.value().toString();
    }
    const QStringView value = attribute.value().trimmed();
    if (element == u"image") {
        // An image's "#fragment" is read as a file name: only inline data stays.
        return value.startsWith(u"data:") ? inlineImage(value, depth) : std::nullopt;
    }
    return value.startsWith(u'#') ? std::optional<QString>(attribute.value().toString()) : std::nullopt;
}

std::optional<QByteArray> filtered(const QByteArray& data, int depth) {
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
                if (const std::optional<QString> value = kept(reader.name(), attribute, depth)) {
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

std::optional<QByteArray> from(const QByteArray& data) {
    return filtered(data, 0);
}

namespace {

// The format of image data that the toolkit decodes without a plugin, told by its first bytes; empty
// for any other.
QByteArray builtInFormat(const QByteArray& data) {
    if (data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) {
        return QByteArrayLiteral("png");
    }
    if (data.startsWith(QByteArrayLiteral("/* XPM */"))) {
        return QByteArrayLiteral("xpm");
    }
    return {};
}

// A GIF's logical screen, which its reader makes whole whatever its frames are, though the size it
// tells may be a frame's; an invalid size for other data.
QSize statedScreen(QIODevice& device, const QByteArray& format) {
    if (format != "gif") {
        return {};
    }
    const QByteArray header = device.peek(10);
    if (header.size() < 10 || !header.startsWith("GIF")) {
        return {};
    }
    const auto little = [&](int at) { return int(quint8(header[at])) | (int(quint8(header[at + 1])) << 8); };
    return QSize(little(6), little(8));
}

QImage refused(QString* failure, const QString& why) {
    if (failure) {
        *failure = why;
    }
    return {};
}

QImage read(QIODevice& device, const QByteArray& format, int largestSide, QString* failure, QSize* natural) {
    if (PictureDecodes::stopped()) {
        return refused(failure, QStringLiteral("the program is ending"));
    }
    const QSize screen = statedScreen(device, format); // before the reader moves in the data
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false); // else plugins are still asked about the named format
    reader.setAutoTransform(true);
    const QSize bound(std::max(1, largestSide), std::max(1, largestSide));
    // The size the data states, as stored (before it is turned): a reader that knows it decodes (or
    // draws, for SVG) straight at the bounded size.
    const QSize stated = reader.size();
    const bool vector = format.startsWith("svg");
    // A raster decoder does the work its header states: read before any row, and refused beyond the
    // bounds. Only JPEG decodes straight at a smaller size; any other format (PNG among them, though
    // its reader takes a scaled size) is decoded whole and then scaled, taking that memory: a smaller
    // bound, and the larger of such decodes take turns.
    const bool whole = !vector && format != "jpeg" && format != "jpg";
    bool takesTurns = false;
    if (!vector) {
        const QSize said = std::max(stated, screen, [](const QSize& a, const QSize& b) {
            return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
        });
        const qint64 bytes = PictureDecodes::statedBytes(said, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel());
        // Small ones, the usual icons, decode side by side.
        takesTurns = whole && (!said.isValid() || bytes > PictureDecodes::mostBytesWithoutTurn);
        const qint64 most = whole ? PictureDecodes::mostWholeBytes : PictureDecodes::mostStatedBytes;
        if (bytes > most) {
            return refused(failure, QStringLiteral("the picture states %1 x %2 pixels, more than %3 MiB decoded")
                                        .arg(said.width())
                                        .arg(said.height())
                                        .arg(most / (1024 * 1024)));
        }
    }
    if (stated.isValid() && (stated.width() > bound.width() || stated.height() > bound.height())) {
        const QSize scaled = stated.scaled(bound, Qt::KeepAspectRatio);
        reader.setScaledSize(QSize(std::max(1, scaled.width()), std::max(1, scaled.height())));
    }
    std::optional<PictureDecodes::WholeDecodeTurn> turn;
    if (takesTurns) {
        turn.emplace();
        if (!turn->granted()) {
            return refused(failure, QStringLiteral("the program is ending"));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return refused(failure, PictureDecodes::stopped() ? QStringLiteral("the program is ending") : reader.errorString());
    }
    QSize own = stated.isValid() ? stated : image.size();
    if (stated.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
        own.transpose();
    }
    if (natural) {
        *natural = own;
    }
    if (image.width() > bound.width() || image.height() > bound.height()) {
        // A reader that could not tell the size beforehand decoded it whole.
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

QImage image(const QByteArray& data, int largestSide, QString* failure, QSize* natural) {
    PictureDecodes::StoppableBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Unnamed data makes the reader load every image-format plugin to ask whether it can read it; a
    // format the toolkit decodes itself is named, so that none is loaded for the usual icons.
    if (const QByteArray format = builtInFormat(data); !format.isEmpty()) {
        if (QImage decoded = read(buffer, format, largestSide, failure, natural); !decoded.isNull()) {
            return decoded;
        }
        buffer.seek(0); // damaged under its signature: told by its content, as any other
    }
    // Told once, then decoded as told: the reader never guesses again on its own.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    buffer.seek(0);
    if (format.isEmpty()) {
        if (failure) {
            *failure = QStringLiteral("not a readable image file");
        }
        return {};
    }
    if (!format.startsWith("svg")) {
        return read(buffer, format, largestSide, failure, natural);
    }
    const std::optional<QByteArray> own = from(data);
    if (!own) {
        if (failure) {
            *failure = QStringLiteral("not a plain SVG file");
        }
        return {};
    }
    PictureDecodes::StoppableBuffer ownBuffer;
    ownBuffer.setData(*own);
    ownBuffer.open(QIODevice::ReadOnly);
    return read(ownBuffer, QByteArrayLiteral("svg"), largestSide, failure, natural);
}

} // namespace tessarune::SelfContainedSvg
