#include "Utilities/BoundedDecode.hpp"

#include "Utilities/PictureHeader.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <optional>

namespace tessarune::BoundedDecode {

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

qint64 area(const QSize& size) {
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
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
    const PictureHeader inside = vector ? PictureHeader{} : PictureHeader::of(buffer.data(), format);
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
    const std::optional<QByteArray> own = SelfContainedSvg::from(data);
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

} // namespace tessarune::BoundedDecode
