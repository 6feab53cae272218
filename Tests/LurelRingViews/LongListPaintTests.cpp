#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"

#include <QPixmap>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace long_list_paint {

// A list menu whose items all carry a picture of their own, so that drawing an item's row asks
// where its file is.
Menu pictureListMenu(int count) {
    std::vector<MenuItem> items;
    for (int order = 0; order < count; ++order) {
        items.push_back(ringItem(order, QStringLiteral("Item %1").arg(order), std::nullopt, std::nullopt,
                                 Action::text(QStringLiteral("x")), LurelIcon::svg(QStringLiteral("icon-%1").arg(order))));
    }
    return Menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("長いリスト"), MenuType::list, std::nullopt,
                std::move(items));
}

} // namespace long_list_paint

// The card of a long list runs far past the panel: a frame draws (and reads the icons of) only the
// rows it shows, and the pointer still finds the row under it anywhere on the card.
TEST(MenuListRuntimeViewLongList, AFrameDrawsOnlyTheRowsOnThePanel) {
    MenuListRuntimeView view;
    view.resize(624, 624);
    QStringList asked;
    view.setIconSources([&](const LurelIcon& icon) -> std::optional<QString> {
        asked << icon.text();
        return std::nullopt;
    }, nullptr);
    view.setContent(long_list_paint::pictureListMenu(2000), false);
    ASSERT_EQ(view.rowCount(), 2000);

    QPixmap frame(view.size());
    view.render(&frame);
    const int onPanel = int(624 / view.rowRect(0).height()) + 2;
    EXPECT_GT(asked.size(), 0);
    EXPECT_LE(asked.size(), onPanel) << "rows drawn: " << asked.size();
    // The rows it drew are the ones in the middle of the card, where the panel is.
    const std::optional<int> middle = view.rowAt(QPointF(312, 312));
    ASSERT_TRUE(middle);
    EXPECT_TRUE(asked.contains(QStringLiteral("icon-%1").arg(view.rowItemIndex(*middle))));

    for (const int row : {0, 1, 999, 1999}) {
        EXPECT_EQ(view.rowAt(view.rowRect(row).center()), row) << row;
    }
    EXPECT_FALSE(view.rowAt(view.rowRect(1999).bottomLeft() + QPointF(10, 1)));
    EXPECT_FALSE(view.rowAt(view.rowRect(0).topLeft() + QPointF(10, -1)));
    EXPECT_FALSE(view.rowAt(view.rowRect(5).center() - QPointF(view.rowRect(5).width(), 0)));
}
