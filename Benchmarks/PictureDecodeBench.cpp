// Decoding a phone's photo as an icon: a progressive JPEG of 20 megapixels with its colour halved both
// ways, as phones write them, of a few megabytes of detail, decoded under the program's bounds at the
// size the ring draws an item icon and at the largest size a picture held inline keeps. Counters: the
// bytes the decode is counted to hold and the file's size. Also what leaving out all but the pixels'
// part takes before a reader sees the data, walking every marker of that photo.
#include "Utilities/BoundedDecode.hpp"
#include "Utilities/PlainPicture.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

using namespace tessarune;

namespace {

// A photo's worth of detail: overlapping shapes in many colours over fine noise.
QByteArray phonePhoto() {
    QImage image(5184, 3888, QImage::Format_RGB32);
    QRandomGenerator random(20);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), QColor(90, 130, 170));
    for (int i = 0; i < 4000; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(5184), random.bounded(3888)), random.bounded(10, 200), random.bounded(10, 200));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                          std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(85);
    writer.write(image);
    return bytes;
}

void BM_PhonePhotoDecode(benchmark::State& state) {
    static const QByteArray photo = phonePhoto();
    const int side = int(state.range(0));
    for (auto _ : state) {
        QString failure;
        const QImage image = BoundedDecode::image(photo, side, &failure);
        if (image.isNull()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    const std::optional<BoundedDecode::Cost> cost = BoundedDecode::cost(photo, side);
    state.counters["held_MiB"] = cost ? double(cost->heldBytes) / (1024 * 1024) : -1;
    state.counters["file_MB"] = double(photo.size()) / 1e6;
}
BENCHMARK(BM_PhonePhotoDecode)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_PhonePhotoPlain(benchmark::State& state) {
    static const QByteArray photo = phonePhoto();
    for (auto _ : state) {
        const QByteArray plain = PlainPicture::of(photo, "jpeg");
        benchmark::DoNotOptimize(plain.constData());
    }
    state.counters["file_MB"] = double(photo.size()) / 1e6;
}
BENCHMARK(BM_PhonePhotoPlain)->Unit(benchmark::kMillisecond);

} // namespace
