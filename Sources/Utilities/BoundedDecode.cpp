#include "Utilities/BoundedDecode.hpp"

#include "Utilities/PictureHeader.hpp"
#include "Utilities/PlainPicture.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <limits>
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

// The size a reader is asked to decode `stated` at: fitted in `bound`, keeping its proportions; invalid
// when it fits as it is.
QSize fittedIn(const QSize& stated, const QSize& bound) {
    if (!stated.isValid() || (stated.width() <= bound.width() && stated.height() <= bound.height())) {
        return {};
    }
    const QSize scaled = stated.scaled(bound, Qt::KeepAspectRatio);
    return QSize(std::max(1, scaled.width()), std::max(1, scaled.height()));
}

// The size the toolkit's JPEG reader decodes `stated` at when asked for `asked`: the smallest of the
// decoder's scales (an eighth to eight eighths) at which it is still as large as asked.
QSize jpegDecodedSize(const QSize& stated, const QSize& asked) {
    if (!stated.isValid() || !asked.isValid() || asked.isEmpty()) {
        return stated;
    }
    const double ratio = std::min(double(stated.width()) / asked.width(), double(stated.height()) / asked.height());
    const qint64 eighths = std::clamp<qint64>(qint64(std::ceil(8 / ratio)), 1, 8);
    return QSize(int((stated.width() * eighths + 7) / 8), int((stated.height() * eighths + 7) / 8));
}

Cost costOf(QImageReader& reader, const QByteArray& format, const PictureHeader& inside, const QSize& asked) {
    const QSize stated = reader.size();
    Cost cost;
    cost.stated = area(inside.size) > area(stated) ? inside.size : stated;
    // A reader that could not read the header may tell any format at all (the JPEG reader's is left
    // unset): only one that told the size is asked.
    const QImage::Format pixels = stated.isValid() ? reader.imageFormat() : QImage::Format_Invalid;
    const int bits = pixels > QImage::Format_Invalid && pixels < QImage::NImageFormats
                         ? int(QImage::toPixelFormat(pixels).bitsPerPixel())
                         : 32;
    cost.statedBytes = PictureDecodes::statedBytes(cost.stated, bits);
    const bool jpeg = format == "jpeg" || format == "jpg";
    const qint64 decoded = jpeg ? PictureDecodes::statedBytes(jpegDecodedSize(stated, asked), bits) : cost.statedBytes;
    if (qAddOverflow(decoded, inside.keptBytes, &cost.heldBytes)) {
        cost.heldBytes = std::numeric_limits<qint64>::max();
    }
    return cost;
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
    if (!vector) {
        // The reader is given only what makes the pixels (nothing has been read yet): what it would
        // keep besides (texts, colour profiles), much of it inflated, is counted nowhere.
        buffer.setData(PlainPicture::of(buffer.data(), format));
    }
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
    // The size the data states, as stored (before it is turned): a reader that knows it decodes (or
    // draws, for SVG) straight at the bounded size.
    const QSize stated = reader.size();
    const QSize bound(std::max(1, largestSide), std::max(1, largestSide));
    const QSize asked = fittedIn(stated, bound);
    // A raster decoder does the work its header states and holds what it decodes: both read before
    // any row, and refused beyond the bounds. Small ones, the usual icons, decode side by side; the
    // larger ones take turns.
    bool takesTurns = false;
    if (!vector) {
        const Cost cost = costOf(reader, format, inside, asked);
        takesTurns = !cost.stated.isValid() || cost.heldBytes > PictureDecodes::mostBytesWithoutTurn;
        const qint64 most = cost.statedBytes > PictureDecodes::mostStatedBytes ? PictureDecodes::mostStatedBytes
                            : cost.heldBytes > PictureDecodes::mostHeldBytes   ? PictureDecodes::mostHeldBytes
                                                                                : 0;
        if (most > 0) {
            return refused(failure, QStringLiteral("the picture states %1 x %2 pixels, more than %3 MiB decoded")
                                        .arg(cost.stated.width())
                                        .arg(cost.stated.height())
                                        .arg(most / (1024 * 1024)));
        }
    }
    if (asked.isValid()) {
        reader.setScaledSize(asked);
    }
    std::optional<PictureDecodes::LargeDecodeTurn> turn;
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
    // A decoder whose data ended early may still put out what it had: cut short, it is not the picture.
    if (PictureDecodes::stopped()) {
        return refused(failure, QStringLiteral("the program is ending"));
    }
    if (image.isNull()) {
        return refused(failure, reader.errorString());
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
    image = PlainPicture::withoutText(std::move(image));
    if (image.isNull()) {
        return refused(failure, QStringLiteral("the picture could not be copied without its texts"));
    }
    return image;
}

} // namespace

std::optional<Cost> cost(const QByteArray& data, int largestSide) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty() || format.startsWith("svg")) {
        return std::nullopt;
    }
    if (const QByteArray plain = PlainPicture::of(data, format); !plain.isSharedWith(data)) {
        return cost(plain, largestSide);
    }
    const PictureHeader inside = PictureHeader::of(data, format);
    if (!inside.png.isEmpty()) {
        return cost(inside.png, largestSide);
    }
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return costOf(reader, format, inside, fittedIn(reader.size(), QSize(largestSide, largestSide)));
}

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
