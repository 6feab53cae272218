/*
 * Checks the button numbers of the two platforms and Qt's buttons against each other, including
 * the limits of the number range.
 */
#include "Platform/MouseButtonMap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace tessarune;

TEST(MouseButtonMap, MapsTheNamedButtonsBothWays) {
    struct Case {
        std::int64_t mac;
        std::uint32_t x;
        Qt::MouseButton qt;
    };
    // The first three are special: 1 and 2 swap places, giving 3 and 2. From 3 on the X number is
    // 5 higher, so 3 gives 8 and 26 gives 31.
    const Case cases[] = {
        {0, 1, Qt::LeftButton},     {1, 3, Qt::RightButton},      {2, 2, Qt::MiddleButton},
        {3, 8, Qt::BackButton},     {4, 9, Qt::ForwardButton},    {5, 10, Qt::ExtraButton3},
        {26, 31, Qt::ExtraButton24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseButtonMap::xButton(c.mac), c.x) << c.mac;
        EXPECT_EQ(MouseButtonMap::macButton(c.x), c.mac) << c.x;
        EXPECT_EQ(MouseButtonMap::macButton(c.qt), c.mac) << c.mac;
    }
}

TEST(MouseButtonMap, WheelAndOutOfRangeButtonsNeverMap) {
    // X counts buttons from 1 and reports the wheel as 4 to 7.
    for (std::uint32_t x : {0u, 4u, 5u, 6u, 7u}) {
        EXPECT_FALSE(MouseButtonMap::macButton(x).has_value()) << x;
    }
    EXPECT_EQ(MouseButtonMap::macButton(std::numeric_limits<std::uint32_t>::max()),
              std::int64_t(std::numeric_limits<std::uint32_t>::max()) - 5);

    // The third value is the first too large: 4294967291 + 5 no longer fits in 32 bits. For the
    // last, the sum would overflow even 64 bits.
    for (std::int64_t mac : {std::int64_t(-1), std::numeric_limits<std::int64_t>::min(),
                             std::int64_t(std::numeric_limits<std::uint32_t>::max()) - 4,
                             std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_FALSE(MouseButtonMap::xButton(mac).has_value()) << mac;
    }

    // Only a single button has a number.
    EXPECT_FALSE(MouseButtonMap::macButton(Qt::NoButton).has_value());
    EXPECT_FALSE(MouseButtonMap::macButton(Qt::AllButtons).has_value());
    EXPECT_FALSE(MouseButtonMap::macButton(static_cast<Qt::MouseButton>(int(Qt::LeftButton) | int(Qt::RightButton))).has_value());
}
