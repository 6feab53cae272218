/*
 * Checks that prepareBackingStore gives a top-level window a buffer of its size that its first
 * painting then reuses, and that it creates nothing when handed a child widget.
 */
#include "DesignSystem/BackingStorePages.hpp"

#include "Support/TestEnvironment.hpp"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessarune;

// The buffer made before the window shows is the one its first painting goes into.
TEST(BackingStorePages, AWindowPreparedBeforeItShowsPaintsIntoTheBufferOfItsSize) {
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0x80, 0x40));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(320, 200);

    prepareBackingStore(window);
    ASSERT_NE(window.backingStore(), nullptr);
    EXPECT_EQ(window.backingStore()->size(), QSize(320, 200));
    const auto* prepared = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    ASSERT_NE(prepared, nullptr);
    // The address stands for the buffer's identity; constBits() never detaches, so reading it
    // cannot itself move the pixels.
    const uchar* preparedBits = prepared->constBits();

    window.show();
    // show() may return before anything is painted, so this is polled, fetching the paint device
    // afresh each time in case the buffer was replaced.
    const auto painted = [&] {
        const auto* image = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
        return image != nullptr && image->pixelColor(10, 10) == QColor(0x20, 0x80, 0x40);
    };
    ASSERT_TRUE(test::spinUntil(painted, 10000));
    EXPECT_EQ(dynamic_cast<const QImage*>(window.backingStore()->paintDevice())->constBits(), preparedBits)
        << "the buffer was made again";
}

TEST(BackingStorePages, AWidgetInsideAWindowIsLeftAlone) {
    QWidget window;
    auto* child = new QWidget(&window);
    prepareBackingStore(*child);
    // Qt sets this attribute once a widget is created, so both must still lack it.
    EXPECT_FALSE(child->testAttribute(Qt::WA_WState_Created));
    EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));
}
