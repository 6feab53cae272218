#include "DesignSystem/LurelIconRenderer.hpp"

#include <QFile>
#include <QImage>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessarune;

namespace {

// Whether any image-format plugin is mapped into this process.
bool decodingPluginMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("/imageformats/");
}

// A 3 x 2 PNG, transparent but for one green pixel at (1, 1): written as bytes, since writing a PNG
// through the toolkit would itself load the plugins.
QByteArray decodingTestPng() {
    static const char bytes[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02"
        "\x08\x06\x00\x00\x00\x9d\x74\x66\x1a\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x60\x40\x07\x5c"
        "\x27\xe4\xfe\x83\x68\x00\x0b\x91\x01\xf0\x78\x52\xed\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
        "\x60\x82";
    return QByteArray(bytes, sizeof(bytes) - 1);
}

// Decodes `bytes` written to a file and ends the process: 0 when `check` holds and no image-format
// plugin was loaded for it.
[[noreturn]] void decodeInFreshProcess(const QByteArray& bytes, bool (*check)(const IconFileContent&)) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::exit(2);
    }
    file.close();
    if (decodingPluginMapped()) {
        std::exit(3); // loaded before: this process cannot tell
    }
    const IconFileContent content = LurelIconRenderer::readFile(path, false);
    std::exit(!check(content) ? 4 : decodingPluginMapped() ? 5 : 0);
}

} // namespace

// The ring decodes application icons at start-up; the usual PNG icons are decoded by the toolkit
// itself, so the program waits without the image-format plugins mapped. Each case runs in a freshly
// started copy of the test binary, where nothing loaded a plugin before.
TEST(IconFileDecoding, PngIconsLoadNoImageFormatPlugin) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decodeInFreshProcess(decodingTestPng(),
                                     [](const IconFileContent& c) {
                                         return c.failure.isEmpty() && c.image.size() == QSize(3, 2) &&
                                                c.image.pixel(1, 1) == qRgba(10, 200, 30, 255);
                                     }),
                testing::ExitedWithCode(0), "");
}

// A file that starts as a PNG but is cut short is still only a failure with its reason, as before.
TEST(IconFileDecoding, DamagedPngFailsWithAReason) {
    const QByteArray png = decodingTestPng();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.png"));
    QFile file(path);
    ASSERT_TRUE(dir.isValid() && file.open(QIODevice::WriteOnly));
    file.write(png.left(20));
    file.close();
    const IconFileContent content = LurelIconRenderer::readFile(path, false);
    EXPECT_TRUE(content.image.isNull());
    EXPECT_FALSE(content.failure.isEmpty());
}
