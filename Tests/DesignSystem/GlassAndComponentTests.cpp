/*
 * Checks glass backings, the two text buttons and the empty state, mostly by reading the values
 * and sizes they report rather than how they look. One test paints a backing into an image and
 * reads single pixels back, since clipping and border placement show only there. Button and
 * empty-state tests click through to a counting lambda, which proves the action is wired. Each
 * test builds its own objects, so none depends on another having run.
 */
#include "DesignSystem/DesignButton.hpp"
#include "DesignSystem/EmptyState.hpp"
#include "DesignSystem/Glass.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tessarune;

TEST(GlassTest, AppGlassIntensitiesDifferOnlyInTheirMaterial) {
    const QRectF frame(0, 0, 120, 80);
    const Glass::Backing thin = Glass::appGlass(frame, GlassIntensity::thin);
    const Glass::Backing regular = Glass::appGlass(frame, GlassIntensity::regular);
    const Glass::Backing thick = Glass::appGlass(frame, GlassIntensity::thick);
    QPainterPath radius12;
    radius12.addRoundedRect(frame, 12, 12);
    // Pointers let one loop cover the three backings without copying them.
    for (const auto* backing : {&thin, &regular, &thick}) {
        EXPECT_EQ(backing->shape, radius12);
        EXPECT_TRUE(backing->clipsContent);
        EXPECT_FALSE(backing->border || backing->fill);
        EXPECT_TRUE(backing->shadows.empty());
    }
    EXPECT_LT(thin.material->alphaF(), regular.material->alphaF());
    EXPECT_LT(regular.material->alphaF(), thick.material->alphaF());
}

TEST(GlassTest, HoveredItemIsDarkerWithAFaintShadowAndTooltipsKeepTheirBorder) {
    const QRectF frame(0, 0, 60, 52);
    const Glass::Backing normal = Glass::lurelItemGlass(frame);
    const Glass::Backing hovered = Glass::lurelItemGlassHovered(frame);
    // The circle takes the shorter side and is centred along the longer: 60 by 52 gives a diameter
    // of 52 and a left offset of (60 - 52) / 2 = 4.
    EXPECT_EQ(Glass::fittedCircle(frame), QRectF(4, 0, 52, 52));
    EXPECT_LT(hovered.fill->lightness(), normal.fill->lightness());
    EXPECT_GT(hovered.fill->alphaF(), normal.fill->alphaF());
    // The normal state still carries a shadow entry, only an invisible one; `front()` needs the
    // list to be non-empty in both states.
    EXPECT_FALSE(normal.shadows.front().isVisible());
    EXPECT_TRUE(hovered.shadows.front().isVisible());
    EXPECT_EQ(*hovered.border, LurelColors::itemBorderHover);

    const Glass::Backing tooltip = Glass::lurelTooltipGlass(frame, 0);
    EXPECT_FALSE(tooltip.clipsContent);
    EXPECT_FALSE(tooltip.shadows.front().isVisible());
    // Stops the test here if there is no border, because the next line dereferences it.
    ASSERT_TRUE(tooltip.border);
    // Colour channels are stored as integers, so 0.12 comes back only approximately.
    EXPECT_NEAR(tooltip.border->alphaF(), 0.12, 1e-3);
}

TEST(GlassTest, CircularBackingsClipTheirContentAndDrawTheBorderInside) {
    QImage image(52, 52, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner scope destroys the painter, which ends painting before the pixels are read.
        QPainter painter(&image);
        // The clip has to stay set on the painter after this call, or the red fill below would
        // reach the corners.
        Glass::paint(painter, Glass::lurelCoreGlass(QRectF(image.rect())));
        painter.fillRect(QRectF(40, 0, 12, 52), Qt::red); // content reaching past the circle
    }
    EXPECT_EQ(image.pixelColor(26, 26), LurelColors::lurelSolidDark);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));   // outside the circle: untouched
    EXPECT_EQ(image.pixelColor(51, 1), QColor(Qt::white));  // content cut off at the outline
    EXPECT_EQ(image.pixelColor(48, 26), QColor(Qt::red));   // content inside it stays
    // The border lies within the outline: the outermost ring of pixels inside it is lighter.
    EXPECT_GT(image.pixelColor(26, 0).lightness(), LurelColors::lurelSolidDark.lightness());
}

TEST(DesignButtonTest, LabelIsAtLeastAHundredPointsWideAndBoldOnlyWhenPrimary) {
    PrimaryButton shortTitle(QStringLiteral("OK"), true, {});
    // A label of at least 100 plus 16 of padding on each side makes 132.
    EXPECT_GE(shortTitle.sizeHint().width(), 100 + 2 * 16);
    PrimaryButton longTitle(QStringLiteral("設定を開いて項目を追加する"), true, {});
    EXPECT_GT(longTitle.sizeHint().width(), shortTitle.sizeHint().width());
    EXPECT_TRUE(shortTitle.font().bold());
    SecondaryButton secondary(QStringLiteral("OK"), true, {});
    EXPECT_FALSE(secondary.font().bold());
    // Bold and regular text differ in width, but "OK" is shorter than the minimum in both, so the
    // minimum decides.
    EXPECT_EQ(secondary.sizeHint().width(), shortTitle.sizeHint().width());
}

TEST(DesignButtonTest, OnlyAnEnabledButtonCallsItsAction) {
    int calls = 0;
    PrimaryButton enabled(QStringLiteral("実行"), true, [&] { ++calls; });
    // Adding 100 keeps the two actions apart in one counter: a wrongly fired disabled button would
    // give 101, not 1.
    SecondaryButton disabled(QStringLiteral("実行"), false, [&] { calls += 100; });
    enabled.click();
    disabled.click();
    EXPECT_EQ(calls, 1);
}

TEST(EmptyStateTest, ShowsTheButtonOnlyWithBothItsTitleAndItsAction) {
    EmptyState bare(QStringLiteral("tray"), QStringLiteral("項目がありません"), std::nullopt, std::nullopt, {});
    EXPECT_EQ(bare.messageLabel(), nullptr);
    EXPECT_EQ(bare.actionButton(), nullptr);
    EXPECT_EQ(bare.symbolView()->icon(), LurelIcon::sfSymbol(QStringLiteral("tray")));
    EXPECT_EQ(bare.titleLabel()->text(), QStringLiteral("項目がありません"));

    // Only the action is absent here, so a button title alone must not be enough.
    EmptyState titleOnly(QStringLiteral("tray"), QStringLiteral("空"), QStringLiteral("説明"), QStringLiteral("追加"), {});
    EXPECT_EQ(titleOnly.actionButton(), nullptr);
    ASSERT_NE(titleOnly.messageLabel(), nullptr);

    int calls = 0;
    // No message this time: the button must not depend on there being one.
    EmptyState full(QStringLiteral("tray"), QStringLiteral("空"), std::nullopt, QStringLiteral("追加"), [&] { ++calls; });
    ASSERT_NE(full.actionButton(), nullptr);
    full.actionButton()->click();
    EXPECT_EQ(calls, 1);
}

TEST(EmptyStateTest, ContentIsCentredInTheSpaceGiven) {
    EmptyState state(QStringLiteral("tray"), QStringLiteral("空"), std::nullopt, std::nullopt, {});
    state.resize(400, 300);
    // Showing the widget makes its layout run at the size just set; the child geometries are read
    // only after that.
    state.show();
    const QRect symbol = state.symbolView()->geometry();
    const QRect title = state.titleLabel()->geometry();
    EXPECT_NEAR(symbol.center().x(), 200, 1);
    EXPECT_NEAR(title.center().x(), 200, 1);
    // The stack's middle sits in the middle of the height.
    EXPECT_NEAR((symbol.top() + title.bottom()) / 2.0, 150, 2);
    // `bottom()` is the last row inside a rectangle, hence the extra 1: a symbol ending at row 139
    // and a title starting at 156 leave 16 rows between.
    EXPECT_EQ(title.top() - symbol.bottom() - 1, 16);
}
