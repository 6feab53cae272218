#include "Utilities/SelfContainedSvg.hpp"

#include "Utilities/PictureDecodes.hpp"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace tessarune::SelfContainedSvg {

namespace {

// Documents inside documents deeper than this are dropped rather than followed.
constexpr int deepestNesting = 4;
// A picture held inline is kept at most this large: the renderer decodes what it holds whole, on
// whichever thread draws the document.
constexpr int largestInlineSide = 1024;

// What the pictures held inline by one document (and the documents inside it) may take together
// decoded: the renderer decodes them all as it reads the document. Four of the largest kept.
constexpr qint64 mostInlineBytes = qint64(16) * 1024 * 1024;

// The time of its thread that the pictures held inline by one document may take to decode together,
// the decoded bytes they may keep, and what those kept as their own bytes cost the renderer.
class InlineBudget {
public:
    explicit InlineBudget(std::chrono::milliseconds time)
        : m_time(time) {}

    std::chrono::milliseconds left() const {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(PictureDecodes::threadTime() - m_started);
        return std::max(std::chrono::milliseconds(0), m_time - spent);
    }

    // Takes `bytes` from what is left; false, taking nothing, when they do not fit.
    bool take(qint64 bytes) {
        if (bytes > m_bytesLeft) {
            return false;
        }
        m_bytesLeft -= bytes;
        return true;
    }

    // Whether a picture whose decode took `cost` may stay as its own bytes: while those that do cost
    // less than the line together (taken from it then).
    bool keepAsItStands(std::chrono::nanoseconds cost) {
        if (m_keptCost + cost >= cheapInlineDecode) {
            return false;
        }
        m_keptCost += cost;
        return true;
    }

private:
    std::chrono::milliseconds m_time;
    std::chrono::nanoseconds m_started = PictureDecodes::threadTime();
    qint64 m_bytesLeft = mostInlineBytes;
    std::chrono::nanoseconds m_keptCost{0};
};

std::optional<QByteArray> filtered(const QByteArray& data, int depth, InlineBudget& budget);

// What an <image>'s inline "data:" reference becomes. The renderer decodes the text after its last
// "base64," and reads those bytes as whatever format their content shows, whatever type the reference
// names: an SVG document there would load the files its own <image>s name. So the bytes are told apart
// the same way, an SVG document is filtered like the outer one, and the reference is written back
// holding exactly what was checked. A raster picture is decoded here, under the bounds and the time
// of PictureDecodes, since the renderer decodes it with neither: one larger than a square of
// largestInlineSide, or one past what the pictures kept as their own bytes may cost together, is
// written back as decoded (at most that size), as a PNG. Nothing when it is better dropped (no inline bytes, bytes of no known format or past the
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
        const QImage checked = image(bytes, largestInlineSide, nullptr, &natural, budget.left());
        const std::chrono::nanoseconds cost = PictureDecodes::threadTime() - started;
        if (checked.isNull() || !budget.take(PictureDecodes::statedBytes(checked.size(), checked.depth()))) {
            return std::nullopt;
        }
        if (checked.size() == natural && budget.keepAsItStands(cost)) {
            return QStringLiteral("data:image/%1;base64,%2").arg(QString::fromLatin1(format), QString::fromLatin1(bytes.toBase64()));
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

quint32 littleEndian(const QByteArray& data, qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | quint8(data[at + i]);
    }
    return value;
}

quint32 bigEndian16(const QByteArray& data, qsizetype at) {
    return (quint32(quint8(data[at])) << 8) | quint8(data[at + 1]);
}

qint64 area(const QSize& size) {
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

// What picture data holds beyond the size its reader tells, read from the data itself.
struct Inside {
    // The size the decoder makes whole, when larger than the reader tells: a GIF's logical screen,
    // the size an ICO's picture states in its own header.
    QSize size;
    // What the decoder keeps beyond the decoded pixels, whatever size is asked: a JPEG of several
    // scans keeps the coefficients of every component whole until its last scan.
    qint64 keptBytes = 0;
    // Decoded whole, though its format could decode at a smaller size.
    bool whole = false;
    // The PNG an ICO holds as its picture: decoded as a PNG in its own right.
    QByteArray png;
};

// Whether another scan follows the one whose marker is at `scan` before the picture ends. Coded data
// holds 0xFF only before 0x00 or a restart marker, and the segments between scans are passed by
// their length, so that neither is taken for a marker; what follows the end (a preview or another
// picture, as cameras append) is not the picture's.
bool anotherScan(const QByteArray& data, qsizetype scan) {
    qsizetype at = scan;
    while (at + 4 <= data.size()) {
        at += 2 + bigEndian16(data, at + 2);
        // The next marker, past coded data and stray bytes, as the decoder finds it.
        for (;; ++at) {
            if (at + 1 >= data.size()) {
                return false;
            }
            const quint8 next = quint8(data[at + 1]);
            if (quint8(data[at]) == 0xFF && next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) {
                break;
            }
        }
        if (quint8(data[at + 1]) == 0xDA) {
            return true;
        }
        if (quint8(data[at + 1]) == 0xD9) {
            return false;
        }
    }
    return false;
}

// The coefficients a JPEG decoder keeps for a frame of several scans, the frame's header at `frame`:
// 16 bits each, 64 a block, every component at its own sampling (a photo's colour is usually halved
// both ways) and in whole blocks, rounded up to its sampling factors as the decoder lays them out.
// Nothing when the header is cut short.
std::optional<qint64> coefficientBytes(const QByteArray& data, qsizetype frame) {
    const int components = quint8(data[frame + 9]);
    if (frame + 10 + 3 * qsizetype(components) > data.size()) {
        return std::nullopt;
    }
    const qint64 height = bigEndian16(data, frame + 5);
    const qint64 width = bigEndian16(data, frame + 7);
    // Out of range factors, which the decoder refuses, are counted at their nearest.
    const auto factor = [&](int component, int shift) {
        return std::clamp<qint64>((quint8(data[frame + 11 + 3 * component]) >> shift) & 0x0F, 1, 4);
    };
    qint64 widest = 1;
    qint64 tallest = 1;
    for (int c = 0; c < components; ++c) {
        widest = std::max(widest, factor(c, 4));
        tallest = std::max(tallest, factor(c, 0));
    }
    const auto blocks = [](qint64 samples, qint64 factor, qint64 most) {
        const qint64 across = (samples * factor + most * 8 - 1) / (most * 8);
        return (across + factor - 1) / factor * factor;
    };
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        bytes += blocks(width, factor(c, 4), widest) * blocks(height, factor(c, 0), tallest) * 64 * 2;
    }
    return bytes;
}

// A JPEG's frame (size and components) and whether it comes in more than one scan.
Inside jpegInside(const QByteArray& data) {
    Inside inside;
    qsizetype at = 2;
    while (at + 4 <= data.size() && quint8(data[at]) == 0xFF) {
        const quint8 marker = quint8(data[at + 1]);
        if (marker == 0xFF) {
            ++at; // fill
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            break;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 10 <= data.size()) {
            const int components = quint8(data[at + 9]);
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            const qsizetype firstScan = data.indexOf("\xFF\xDA", at);
            const bool scans = progressive || (firstScan >= 0 && anotherScan(data, firstScan));
            if (scans) {
                inside.size = QSize(int(bigEndian16(data, at + 7)), int(bigEndian16(data, at + 5)));
                // A header cut short is counted as every component at full resolution.
                inside.keptBytes = coefficientBytes(data, at).value_or(
                    PictureDecodes::statedBytes(inside.size, 16 * std::max(1, components)));
                inside.whole = true;
            }
            break;
        }
        at += 2 + bigEndian16(data, at + 2);
    }
    return inside;
}

// The first picture of an ICO or CUR file, the one its reader decodes: a PNG is handed over whole,
// the bitmap's own header states its size.
Inside iconInside(const QByteArray& data) {
    Inside inside;
    if (data.size() < 22 || littleEndian(data, 0, 2) != 0 || littleEndian(data, 4, 2) == 0) {
        return inside;
    }
    const qint64 length = littleEndian(data, 14, 4);
    const qint64 offset = littleEndian(data, 18, 4);
    if (offset + 16 > data.size()) {
        return inside;
    }
    if (data.mid(offset, 8) == QByteArrayLiteral("\x89PNG\r\n\x1a\n")) {
        inside.png = data.mid(offset, length);
        return inside;
    }
    const QSize listed(quint8(data[6]) ? quint8(data[6]) : 256, quint8(data[7]) ? quint8(data[7]) : 256);
    const qint64 width = std::abs(qint64(qint32(littleEndian(data, offset + 4, 4))));
    const qint64 height = std::abs(qint64(qint32(littleEndian(data, offset + 8, 4)))) / 2; // colours and mask
    const QSize own(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)));
    inside.size = area(own) > area(listed) ? own : listed;
    return inside;
}

Inside insideOf(const QByteArray& data, const QByteArray& format) {
    if (format == "gif") {
        Inside inside;
        if (data.size() >= 10 && data.startsWith("GIF")) {
            inside.size = QSize(int(littleEndian(data, 6, 2)), int(littleEndian(data, 8, 2)));
        }
        return inside;
    }
    if (format == "jpeg" || format == "jpg") {
        return jpegInside(data);
    }
    if (format == "ico" || format == "cur") {
        return iconInside(data);
    }
    return {};
}

QImage refused(QString* failure, const QString& why) {
    if (failure) {
        *failure = why;
    }
    return {};
}

// Formats whose readers take what a read gives and ask again; their reads are kept short, so that a
// decoder that does much with few bytes (a scan repeated thousands of times) meets the stop often.
bool readsInPieces(const QByteArray& format) {
    return format == "jpeg" || format == "jpg";
}

QImage read(PictureDecodes::StoppableBuffer& buffer, const QByteArray& format, int largestSide, QString* failure,
            QSize* natural, std::chrono::milliseconds budget) {
    if (PictureDecodes::stopped()) {
        return refused(failure, QStringLiteral("the program is ending"));
    }
    const bool vector = format.startsWith("svg");
    const Inside inside = vector ? Inside{} : insideOf(buffer.data(), format);
    if (!inside.png.isEmpty()) {
        // Judged by its own header and decoded under the same stop and budget, never by the ICO's
        // reader, which would decode it whole whatever its entry lists.
        PictureDecodes::StoppableBuffer held(budget);
        held.setData(inside.png);
        held.open(QIODevice::ReadOnly);
        return read(held, QByteArrayLiteral("png"), largestSide, failure, natural, budget);
    }
    buffer.setMostPerRead(readsInPieces(format) ? 256 : 0);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false); // else plugins are still asked about the named format
    reader.setAutoTransform(true);
    const QSize bound(std::max(1, largestSide), std::max(1, largestSide));
    // The size the data states, as stored (before it is turned): a reader that knows it decodes (or
    // draws, for SVG) straight at the bounded size.
    const QSize stated = reader.size();
    // A raster decoder does the work its header states: read before any row, and refused beyond the
    // bounds. Only a JPEG of one scan decodes straight at a smaller size; any other (PNG among them,
    // though its reader takes a scaled size) is decoded whole and then scaled, taking that memory: a
    // smaller bound, and the larger of such decodes take turns.
    const bool whole = !vector && ((format != "jpeg" && format != "jpg") || inside.whole);
    bool takesTurns = false;
    if (!vector) {
        const QSize said = area(inside.size) > area(stated) ? inside.size : stated;
        const int bits = int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel());
        const qint64 bytes = std::max(PictureDecodes::statedBytes(said, bits), inside.keptBytes);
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
            return refused(failure, PictureDecodes::stopped() ? QStringLiteral("the program is ending")
                                                              : QStringLiteral("it waits for its turn"));
        }
    }
    QImage image = reader.read();
    if (buffer.overran()) {
        return refused(failure, QStringLiteral("the picture took more than %1 ms to decode").arg(budget.count()));
    }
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

QImage image(const QByteArray& data, int largestSide, QString* failure, QSize* natural,
             std::chrono::milliseconds budget) {
    PictureDecodes::StoppableBuffer buffer(budget);
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Unnamed data makes the reader load every image-format plugin to ask whether it can read it; a
    // format the toolkit decodes itself is named, so that none is loaded for the usual icons.
    if (const QByteArray format = builtInFormat(data); !format.isEmpty()) {
        if (QImage decoded = read(buffer, format, largestSide, failure, natural, budget); !decoded.isNull()) {
            return decoded;
        }
        if (buffer.overran() || PictureDecodes::stopped()) {
            return {};
        }
        buffer.seek(0); // damaged under its signature: told by its content, as any other
    }
    // Told once, then decoded as told: the reader never guesses again on its own.
    buffer.setMostPerRead(0);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    buffer.seek(0);
    if (format.isEmpty()) {
        return refused(failure, PictureDecodes::stopped() ? QStringLiteral("the program is ending")
                                                          : QStringLiteral("not a readable image file"));
    }
    if (!format.startsWith("svg")) {
        return read(buffer, format, largestSide, failure, natural, budget);
    }
    const std::optional<QByteArray> own = from(data);
    if (!own) {
        if (failure) {
            *failure = QStringLiteral("not a plain SVG file");
        }
        return {};
    }
    PictureDecodes::StoppableBuffer ownBuffer(budget);
    ownBuffer.setData(*own);
    ownBuffer.open(QIODevice::ReadOnly);
    return read(ownBuffer, QByteArrayLiteral("svg"), largestSide, failure, natural, budget);
}

} // namespace tessarune::SelfContainedSvg
