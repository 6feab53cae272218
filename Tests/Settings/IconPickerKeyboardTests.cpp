/*
 * Drives the icon picker by keyboard, mouse, wheel and screen reader interface, and checks what a
 * reader hears: the name, the description and the selected or checked state. Symbol names are
 * first checked as plain text and then through a grid cell. The picker tests make sure that a
 * search outlives a second click on its tab and that a pick is marked without the picker being
 * reopened. The last test needs an active window, because it follows the focus from chip to chip.
 */
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Choosers/SymbolCategory.hpp"
#include "Features/Settings/Choosers/SymbolKeywords.hpp"
#include "Features/Settings/Choosers/SymbolLibrary.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// One character above 0x2000 is enough. Kana and kanji lie above that value and Latin letters
// below it, so 星 塗り passes and no such thing does not.
bool keyPickerHasJapanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x2000; });
}

} // namespace

TEST(IconPickerKeyboard, EverySymbolIsNamedInJapaneseAndDescribedByItsId) {
    // The pairs show how a name is put together: star.fill gives the words for star and fill with
    // a space between them, and parts without a Japanese word stay as they are, with the dots
    // turned into spaces.
    const std::vector<std::pair<QString, QString>> known = {
        {u"star.fill"_s, u"星 塗り"_s},
        {u"star"_s, u"星"_s},
        {u"magnifyingglass"_s, u"検索"_s},
        {u"arrow.up.circle"_s, u"矢印 上 丸"_s}, // no keyword: the parts, word by word
        {u"no.such.thing"_s, u"no such thing"_s},
    };
    for (const auto& [symbol, name] : known) {
        EXPECT_EQ(SymbolKeywords::readableName(symbol), name) << symbol.toStdString();
    }
    // What the themed categories show is named in Japanese; whatever else a search or the whole set
    // shows is at least words.
    QStringList unnamed;
    for (SymbolCategory category : SymbolCategories::allCases()) {
        if (category == SymbolCategory::all) {
            continue;
        }
        for (const QString& symbol : SymbolCategories::symbols(category)) {
            if (!keyPickerHasJapanese(SymbolKeywords::readableName(symbol))) {
                unnamed.append(symbol);
            }
        }
    }
    // The names are gathered first and checked once, so a failure lists each symbol that still
    // needs a keyword.
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", "_s).toStdString();
    for (const QString& symbol : SymbolLibrary::allNames()) {
        EXPECT_FALSE(SymbolKeywords::readableName(symbol).contains(u'.')) << symbol.toStdString();
    }

    SymbolsTab tab(LurelIcon::sfSymbol(u"star.fill"_s));
    tab.resize(312, 400);
    tab.show();
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(tab.grid())->child(2);
    EXPECT_EQ(cell->text(QAccessible::Name), u"星 塗り"_s);
    EXPECT_EQ(cell->text(QAccessible::Description), u"star.fill"_s);
}

TEST(IconPickerKeyboard, ATabKeepsItsSearchWhenChosenAgainAndAPickIsMarkedAtOnce) {
    test::PickerFixture fixture(u"IconPickerKeyboardTests"_s);
    IconPickerView picker(LurelIcon::sfSymbol(u"star.fill"_s), fixture.services());
    picker.show();
    std::vector<LurelIcon> picked;
    QObject::connect(&picker, &IconPickerView::selected, [&](const LurelIcon& icon) { picked.push_back(icon); });
    SymbolsTab* symbols = picker.symbolsTab();
    symbols->searchField()->setText(u"heart"_s);
    // Clicks the tab that is already chosen. Building its page anew here would lose the search
    // text typed above.
    test::clickAt(picker.tabButton(IconPickerView::Tab::sfSymbols),
                  QRectF(picker.tabButton(IconPickerView::Tab::sfSymbols)->rect()).center());
    // Carries out deletions put off with deleteLater, so a page replaced by the click would really
    // be gone before the pointers are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(picker.symbolsTab(), symbols) << "the tab on show stays";
    EXPECT_EQ(symbols->searchField()->text(), u"heart"_s);
    EXPECT_TRUE(picker.tabButton(IconPickerView::Tab::sfSymbols)->isChecked());

    // The host applies a pick and leaves the picker open: the picked cell is the marked one now.
    IconGridView* grid = symbols->grid();
    const int target = 1;
    const QString name = symbols->visibleSymbols().value(target);
    // value() gives an empty string when the search finds fewer than two symbols, so the test
    // stops here instead of clicking a cell that does not exist.
    ASSERT_FALSE(name.isEmpty());
    QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(grid);
    EXPECT_FALSE(cells->child(target)->state().selected);
    test::clickAt(grid->viewport(), grid->cellRect(target).center());
    ASSERT_EQ(picked, std::vector<LurelIcon>{LurelIcon::sfSymbol(name)});
    // Read straight after the click with no waiting: the mark must be moved by the pick itself,
    // not by the host passing the new icon back.
    EXPECT_TRUE(cells->child(target)->state().selected);
}

TEST(IconPickerKeyboard, TabsAreRadiosWhoseReaderActionSwitchesTheTab) {
    test::PickerFixture fixture(u"IconPickerKeyboardTests"_s);
    IconPickerView picker(LurelIcon::sfSymbol(u"star.fill"_s), fixture.services());
    picker.show();
    QAccessibleInterface* emoji = QAccessible::queryAccessibleInterface(picker.tabButton(IconPickerView::Tab::emoji));
    EXPECT_EQ(emoji->role(), QAccessible::RadioButton);
    EXPECT_FALSE(emoji->state().checked);
    emoji->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The tab is waited for, so the test does not rely on the switch being finished when the
    // action returns.
    ASSERT_TRUE(test::spinUntil([&] { return picker.tab() == IconPickerView::Tab::emoji; }, 5000));
    EXPECT_TRUE(emoji->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(picker.tabButton(IconPickerView::Tab::sfSymbols))->state().checked);
}

// Three of the seven categories start outside the row's view: the wheel and the keyboard bring them in.
TEST(IconPickerKeyboard, TheCategoryChipsScrollWithAVerticalWheelAndFollowTheArrowKeys) {
    QWidget window;
    auto* tab = new SymbolsTab(LurelIcon::sfSymbol(u"star.fill"_s), &window);
    tab->resize(312, 400);
    window.resize(312, 400);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == &window; }, 5000));
    QScrollBar* bar = tab->chipRow()->horizontalScrollBar();
    // If the chips fitted into the row there would be nothing to scroll, and the checks below
    // would say nothing.
    ASSERT_GT(bar->maximum(), 0);
    const QPointF at(100, 5);
    // The turn is purely vertical, -240 or two ordinary wheel notches downwards, while the bar it
    // has to move is the horizontal one.
    QWheelEvent wheel(at, tab->chipRow()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tab->chipRow()->viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
    // Back to the left end, so that the last chip can come into view only through the arrow keys.
    bar->setValue(0);

    tab->chips().front()->setFocus(Qt::TabFocusReason);
    // Starts at 1 because the first chip already has the focus: seven chips take six presses. Each
    // press goes to whichever widget has the focus at that moment, so a chip that fails to pass it
    // on stops the walk.
    for (size_t step = 1; step < tab->chips().size(); ++step) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &right);
    }
    SymbolChip* last = tab->chips().back();
    EXPECT_TRUE(last->hasFocus());
    EXPECT_EQ(tab->category(), last->category());
    // The chip's place is worked out in the coordinates of the visible area. The whole chip must
    // lie inside it, so one cut off at the edge fails.
    const QRect shown(last->mapTo(tab->chipRow()->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(tab->chipRow()->viewport()->rect().contains(shown));
}
