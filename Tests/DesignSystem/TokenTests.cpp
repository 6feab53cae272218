/*
 * Pins the design tokens to literal expected values, so a changed colour, size, font or shadow
 * fails here by name. Colours, whether constants or computed from the application palette, go
 * through one shared component check. Sizes are mostly settled at compile time, while fonts are
 * compared both as requested and as the system resolves them. The gradient and the shadows are
 * painted into off-screen images whose pixels are then read back.
 */
#include "DesignSystem/LightPalette.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "DesignSystem/Shadows.hpp"
#include "DesignSystem/Typography.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

struct ColourRow {
    const char* name;
    QColor colour;
    int r, g, b;
    double opacity;
};

// The tolerance suits QColor's 16-bit alpha and is too tight for one rounded to 8 bits: 0.12 would
// become 31/255, about 0.1216, and fail.
void expectColour(const QColor& actual, int r, int g, int b, double opacity, const char* name) {
    EXPECT_EQ(actual.red(), r) << name;
    EXPECT_EQ(actual.green(), g) << name;
    EXPECT_EQ(actual.blue(), b) << name;
    EXPECT_NEAR(actual.alphaF(), opacity, 1e-4) << name;
}

} // namespace

TEST(LurelColorsTest, ColoursHaveTheirComponentsAndOpacities) {
    using namespace LurelColors;
    // 8-bit rows, fraction rows (0.3 * 255 rounds to 77) and translucent rows.
    const ColourRow rows[] = {
        {"ringGlass", ringGlass, 255, 255, 255, 0.12},       {"coreDark", coreDark, 20, 22, 26, 0.82},
        {"hoverGlass", hoverGlass, 12, 18, 38, 0.68},        {"lurelSolidDark", lurelSolidDark, 26, 28, 32, 1},
        {"itemBorder", itemBorder, 255, 255, 255, 0.45},     {"itemBorderHover", itemBorderHover, 255, 255, 255, 0.38},
        {"textOnLight", textOnLight, 29, 29, 31, 1},         {"ringPlateRim", ringPlateRim, 215, 216, 220, 1},
        {"ringCoreText", ringCoreText, 214, 214, 211, 1},    {"darkCanvas", darkCanvas, 246, 247, 249, 1},
        {"successGreen", successGreen, 51, 153, 77, 0.85},   {"logWarning", logWarning, 230, 153, 51, 1},
        {"logError", logError, 217, 77, 77, 1},              {"placeholderGradientTop", placeholderGradientTop, 158, 158, 153, 1},
        {"railHover", railHover, 255, 255, 255, 0.08},       {"sidebarSelectedSub", sidebarSelectedSub, 255, 255, 255, 0.55},
        {"glassFieldStroke", glassFieldStroke, 226, 226, 222, 1}, {"elevationShadow", elevationShadow, 0, 0, 0, 0.12},
    };
    // The checks inside are EXPECTs, so one wrong row does not hide the rows after it.
    for (const auto& row : rows) {
        expectColour(row.colour, row.r, row.g, row.b, row.opacity, row.name);
    }
    // Shared values stay separate constants with equal values.
    EXPECT_EQ(textOnLight, brass);
    EXPECT_EQ(textOnLight, ringTextPrimary);
    // QColor's == compares alpha too, so changing one name of a pair fails here until the other
    // follows or the line is dropped.
    EXPECT_EQ(ringLime, ringLimeText);
    EXPECT_EQ(ringLimeEdge, accentHover);
    EXPECT_EQ(glassFieldFill, appIconFallbackText);
    EXPECT_EQ(glassControlFill, glassAddIconFill);
    EXPECT_EQ(ringCore, sidebarSelected);
    EXPECT_EQ(textOnAccent, sidebarSelectedText);
}

TEST(LurelColorsTest, SelectionAndSecondaryColoursFollowThePaletteWhenDrawn) {
    // The palette belongs to the whole application, so it is put back at the end. Keep to EXPECTs
    // in between: a failed ASSERT would return before the restore and leave later tests with the
    // wrong palette.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(LightPalette::make());
    expectColour(LurelColors::selectionFill(), 0, 122, 255, 0.15, "selectionFill");
    expectColour(LurelColors::selectionStroke(), 0, 122, 255, 0.6, "selectionStroke");
    expectColour(LurelColors::selectionLine(), 0, 122, 255, 0.4, "selectionLine");
    // The expected alpha is a product, 128/255 times 0.15, or about 0.075, not a plain 0.15.
    EXPECT_NEAR(LurelColors::strokeSubtle().alphaF(), (128.0 / 255.0) * 0.15, 1e-3);
    EXPECT_EQ(LurelColors::logInfo(), LightPalette::secondaryLabel);

    QPalette red = LightPalette::make();
    // Only the highlight changes, so the fill must take its new red from the palette at the time
    // of the call and keep its 0.15 opacity.
    red.setColor(QPalette::Highlight, QColor(200, 0, 0));
    QApplication::setPalette(red);
    expectColour(LurelColors::selectionFill(), 200, 0, 0, 0.15, "selectionFill after a change");
    QApplication::setPalette(saved);
}

TEST(LurelColorsTest, BackdropGradientPaintsAFlatColour) {
    QImage image(64, 40, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        // The painter's scope ends before any pixel is read, so painting is finished by then.
        QPainter p(&image);
        p.fillRect(image.rect(), LurelColors::settingsBackdropGradient(QRectF(image.rect())));
    }
    // Steps of 7 sample 10 columns by 6 rows. The black fill makes an unpainted sample fail, and
    // the ASSERT stops at the first bad one.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            ASSERT_EQ(image.pixelColor(x, y), LurelColors::darkCanvas) << x << "," << y;
        }
    }
}

TEST(LurelDimensionsTest, TwelveSlotsMakeOneTurnAndSizesAreFixed) {
    EXPECT_DOUBLE_EQ(LurelDimensions::itemAngleDeg * 12, 360.0);
    // These fail the build rather than the run, so the values must stay constant expressions.
    static_assert(LurelDimensions::ringDiameter == 444 && LurelDimensions::itemRadius == 128);
    static_assert(LurelWindowSize::settingsScene == QSize(1080, 700));
    static_assert(LurelWindowSize::onboarding == QSize(480, 540));
}

TEST(TypographyTest, StylesHaveTheirSizesWeightsAndFaces) {
    struct Row {
        // Brace initialisation keeps a font returned by value alive as long as the array, so the
        // reference stays valid.
        const QFont& font;
        double size;
        QFont::Weight weight;
        bool mono;
    };
    const Row rows[] = {
        {Typography::title(), 22, QFont::DemiBold, false},     {Typography::body(), 14, QFont::Normal, false},
        {Typography::caption(), 11, QFont::Normal, false},     {Typography::mono(), 12, QFont::Normal, true},
        {LurelFonts::lurelLabel(), 11.5, QFont::Medium, false}, {LurelFonts::lurelKeycap(), 11, QFont::DemiBold, true},
        {LurelFonts::lurelModeName(), 13, QFont::DemiBold, false}, {LurelFonts::lurelModeSub(), 8, QFont::Medium, false},
        {LurelFonts::lurelTooltipLabel(), 12, QFont::Medium, false},
        {LurelFonts::lurelTooltipKey(), 11, QFont::DemiBold, true}, {LurelFonts::lurelSubLabel(), 10.5, QFont::Medium, false},
    };
    for (const auto& row : rows) {
        // QFont::pixelSize() is an int and could not give 11.5 or 10.5, hence the helper.
        EXPECT_NEAR(Typography::pixelSize(row.font), row.size, 1e-9);
        EXPECT_EQ(row.font.weight(), row.weight);
        // family() gives the name asked for, installed or not; QFontInfo below reports the face
        // actually matched.
        EXPECT_EQ(row.font.family(), row.mono ? Typography::monoFamily : Typography::uiFamily);
    }
    // The faces are installed and chosen, so Japanese text and emoji do not fall back elsewhere.
    EXPECT_EQ(QFontInfo(Typography::body()).family(), Typography::uiFamily);
    EXPECT_EQ(QFontInfo(Typography::emojiFont(20)).family(), Typography::emojiFamily);
}

TEST(ShadowsTest, ModifiersHaveTheirGeometryAndAZeroOpacityShadowDrawsNothing) {
    const auto item = LurelShadows::lurelItemShadow(0.3);
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(item.size(), 1u);
    expectColour(item.front().color, 0, 0, 0, 0.3, "item shadow");
    EXPECT_EQ(item.front().radius, 3);
    EXPECT_EQ(item.front().offset, QPointF(0, 2));
    EXPECT_EQ(LurelShadows::lurelTooltipShadow(0.5).front().radius, 8);
    EXPECT_EQ(LurelShadows::lurelRingShadow().size(), 2u);

    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath square;
    square.addRect(20, 20, 20, 20);
    {
        QPainter p(&image);
        LurelShadows::paint(p, square, LurelShadows::lurelItemShadow(0));
    }
    // The centre staying transparent also shows that paint does not fill the shape itself.
    EXPECT_EQ(image.pixelColor(30, 30).alpha(), 0);
    {
        QPainter p(&image);
        LurelShadows::paint(p, square, LurelShadows::lurelTooltipShadow(1.0));
    }
    // Under the shape the shadow is dense, it spreads past the edge, and it is offset downwards.
    EXPECT_GT(image.pixelColor(30, 34).alpha(), 200);
    // The square spans 20 to 40, so row 46 lies no nearer to it than row 14; only a downward
    // offset makes the lower pixel denser.
    EXPECT_GT(image.pixelColor(30, 46).alpha(), image.pixelColor(30, 14).alpha());
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
}
