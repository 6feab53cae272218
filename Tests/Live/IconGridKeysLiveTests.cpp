/*
 * Opens an icon picker from a focused button and works it through key taps alone, from the search
 * field to the grid and back to the button. Mac key codes are mapped to X keycodes and tapped one
 * by one, and the widgets are then polled until they show the effect. Each step relies on the
 * focus the previous one left, so the order of the waits matters as much as that of the keys.
 */
#include "Live/LiveSupport.hpp"

#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace icon_grid_keys {

using namespace test::macKeys;

void typeKeys(OtherClient& input, const std::vector<std::uint16_t>& macKeyCodes) {
    for (std::uint16_t code : macKeyCodes) {
        // A code without a mapping becomes 0, which is below the lowest X keycode, 8, and so names
        // no key.
        const xcb_keycode_t keycode = KeyCodeMap::xKeycode(code).value_or(0);
        input.tap({keycode});
    }
    takeInInput();
}

// An icon picked from the grid with real keys only: the popover opens with the focus in its search,
// Tab reaches the grid, an arrow moves, Return picks, Escape closes and gives the focus back.
TEST(IconGridKeysLive, AnIconIsPickedFromTheGridWithTheKeyboardAlone) {
    // Locals are destroyed in reverse order, so the index, caches and defaults declared here
    // outlive the window and its button.
    FakeDesktopAppIndex index;
    AppCatalog catalog(index);
    IconPixmapCache cache;
    AppIconLoader icons(cache);
    UserDefaults defaults(u"IconGridKeysLive"_s);
    QWidget window;
    window.resize(420, 120);
    auto* anchor = new QPushButton(u"アイコン"_s, &window);
    anchor->setGeometry(20, 20, 120, 32);
    std::vector<LurelIcon> picked;
    // Null until the click handler sets it, and null again once the popover is destroyed; the
    // waits below rely on both.
    QPointer<PopoverFrame> popover;
    QObject::connect(anchor, &QPushButton::clicked, [&] {
        IconPickerView* opened =
            IconPickerView::openInPopover(LurelIcon::sfSymbol(u"star.fill"_s), {catalog, icons, &index, defaults}, anchor);
        QObject::connect(opened, &IconPickerView::selected, &window, [&](const LurelIcon& icon) { picked.push_back(icon); });
        popover = opened->popover();
    });
    window.move(200, 150);
    ASSERT_TRUE(showFocused(window));
    anchor->setFocus();
    OtherClient input;
    typeKeys(input, {macSpace}); // Space presses the focused button
    ASSERT_TRUE(waitUntil([&] { return popover && popover->isVisible(); }));
    auto* picker = qobject_cast<IconPickerView*>(popover->content());
    ASSERT_NE(picker, nullptr);
    SymbolsTab* symbols = picker->symbolsTab();
    ASSERT_TRUE(waitUntil([&] { return symbols->searchField()->lineEdit()->hasFocus(); }));

    typeKeys(input, {macH, macE, macA, macR, macT});
    ASSERT_TRUE(waitUntil([&] { return symbols->searchField()->text() == u"heart"_s; }))
        << symbols->searchField()->text().toStdString();
    IconGridView* grid = symbols->grid();
    // The focus is checked before each Tab, so the grid may lie one to four stops after the search
    // field.
    for (int tabs = 0; tabs < 4 && !grid->hasFocus(); ++tabs) {
        typeKeys(input, {macTab});
    }
    ASSERT_TRUE(waitUntil([&] { return grid->hasFocus(); }));
    EXPECT_EQ(grid->cursor(), 0);
    typeKeys(input, {macRight});
    ASSERT_TRUE(waitUntil([&] { return grid->cursor() == 1; }));
    // Read before Return, while the list is still filtered by "heart". With fewer than two matches
    // value(1) gives an empty string, which the next line catches.
    const QString expected = symbols->visibleSymbols().value(1);
    ASSERT_FALSE(expected.isEmpty());
    screenshotTo(*popover, test::artifactsDir() + u"/focus-ring-icon-grid-live.png"_s);
    typeKeys(input, {macReturn});
    ASSERT_TRUE(waitUntil([&] { return !picked.empty(); }));
    // Comparing the whole vector also catches a second selection made by then.
    EXPECT_EQ(picked, std::vector<LurelIcon>{LurelIcon::sfSymbol(expected)});

    typeKeys(input, {macEscape});
    // Hiding is not enough here: the pointer clears only when the popover object is deleted.
    EXPECT_TRUE(waitUntil([&] { return popover.isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return anchor->hasFocus(); })) << "the focus is back where the picker was opened";
}

} // namespace icon_grid_keys
