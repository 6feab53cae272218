#include "DesignSystem/Components/ChoiceDropdown.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/DropdownOptionRow.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

TEST(DropdownChrome, TitleStartsAfterThePaddingOrTheSymbolAndKeepsItsGapToTheChevron) {
    const QSizeF size(240, 32);
    const auto plain = DropdownChrome::layout(size, false);
    const auto withSymbol = DropdownChrome::layout(size, true);
    EXPECT_FALSE(plain.symbol.has_value());
    EXPECT_EQ(plain.title.left(), 11);
    EXPECT_EQ(withSymbol.symbol->left(), 11);
    EXPECT_EQ(withSymbol.symbol->width(), 16);
    EXPECT_EQ(withSymbol.title.left(), 11 + 16 + 8);
    for (const auto& parts : {plain, withSymbol}) {
        EXPECT_EQ(parts.chevron.right(), 240 - 11);
        EXPECT_EQ(parts.rule.left(), parts.chevron.left() - 9) << "the rule sits over the chevron's padding";
        EXPECT_EQ(parts.rule.width(), 1);
        EXPECT_LE(parts.title.right(), parts.rule.left() - 6);
    }
    // Too narrow for any title: nothing overlaps or turns negative.
    const auto cramped = DropdownChrome::layout(QSizeF(30, 32), true);
    EXPECT_GE(cramped.title.width(), 0);
}

TEST(DropdownChrome, PlaceholderAndHoverLooks) {
    const auto text = LurelColors::textOnLight;
    const struct {
        bool placeholder, hovering;
        double symbol, title, stroke;
        QColor fill;
    } rows[] = {
        {true, false, 0.4, 0.45, 0.18, LurelColors::glassFieldFill},
        {false, false, 0.78, 1.0, 0.18, LurelColors::glassFieldFill},
        {false, true, 0.78, 1.0, 0.26, LurelColors::glassRowHover},
    };
    for (const auto& row : rows) {
        const auto look = DropdownChrome::look(row.placeholder, row.hovering);
        EXPECT_EQ(look.symbol, withOpacity(text, row.symbol));
        EXPECT_EQ(look.title, withOpacity(text, row.title));
        EXPECT_EQ(look.stroke, withOpacity(text, row.stroke));
        EXPECT_EQ(look.fill, row.fill);
        EXPECT_EQ(look.chevron, withOpacity(text, 0.55));
    }
}

TEST(DropdownChrome, ClicksAndFollowsThePointerAndCutsALongTitleOnOneLine) {
    DropdownChrome face;
    face.setSystemImage(u"wifi"_s);
    face.setTitle(u"とても長いネットワークの名前 "_s.repeated(12) + u"\nnext line"_s, false);
    face.resize(220, face.sizeHint().height());
    int clicks = 0;
    QObject::connect(&face, &DropdownChrome::clicked, [&clicks] { ++clicks; });
    test::clickAt(&face, QPointF(200, 10)); // on the chevron: the whole face is the button
    EXPECT_EQ(clicks, 1);
    test::hover(&face, true);
    EXPECT_TRUE(face.hovering());
    test::hover(&face, false);
    EXPECT_FALSE(face.hovering());
    EXPECT_TRUE(face.shownTitle().endsWith(u'…'));
    EXPECT_FALSE(face.shownTitle().contains(u'\n'));
}

TEST(DropdownOptionRow, HoverFillWinsOverSelectionAndOnlyTheSelectedRowHasACheckmark) {
    EXPECT_EQ(DropdownOptionRow::fill(true, true), LurelColors::glassRowHover);
    EXPECT_EQ(DropdownOptionRow::fill(false, true), LurelColors::glassRowHover);
    EXPECT_EQ(DropdownOptionRow::fill(true, false), LurelColors::glassSelectionFill);
    EXPECT_FALSE(DropdownOptionRow::fill(false, false).isValid());

    const QSizeF size(238, DropdownOptionRow::rowHeight());
    const auto selected = DropdownOptionRow::layout(size, {u"wifi"_s, u"Home"_s, true});
    const auto plain = DropdownOptionRow::layout(size, {std::nullopt, u"Home"_s, false});
    ASSERT_TRUE(selected.checkmark.has_value());
    EXPECT_EQ(selected.checkmark->right(), 238 - 9);
    EXPECT_LE(selected.title.right(), selected.checkmark->left() - 6);
    EXPECT_EQ(selected.title.left(), 9 + 16 + 9);
    EXPECT_FALSE(plain.checkmark.has_value());
    EXPECT_EQ(plain.title.left(), 9) << "no symbol, no slot";

    const DropdownOptionRow::Option longTitle{std::nullopt, QString(300, u'W'), true};
    EXPECT_TRUE(DropdownOptionRow::shownTitle(longTitle, 238).endsWith(u'…'));
    EXPECT_EQ(DropdownOptionRow::shownTitle(longTitle, DropdownOptionRow::preferredWidth(longTitle)), longTitle.title);
}

// A reader meets the face as a combo box named by its label, the choice as its value and text (by
// its title while it has no label); pressing it, or Return or Alt+Down on it, opens as a click does.
TEST(DropdownChrome, IsAComboBoxNamedByItsLabelWithTheChoiceAsValueAndOpensByKeys) {
    DropdownChrome face;
    face.setTitle(u"ショートカット"_s, false);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&face);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::ComboBox);
    EXPECT_EQ(reader->text(QAccessible::Name), u"ショートカット"_s);
    face.setLabel(u"実行内容"_s);
    face.setTitle(u"テキスト"_s, false);
    EXPECT_EQ(reader->text(QAccessible::Name), u"実行内容"_s);
    EXPECT_EQ(reader->text(QAccessible::Value), u"テキスト"_s);
    ASSERT_NE(reader->textInterface(), nullptr);
    EXPECT_EQ(reader->textInterface()->text(0, -1), u"テキスト"_s);

    int clicks = 0;
    QObject::connect(&face, &DropdownChrome::clicked, [&clicks] { ++clicks; });
    ASSERT_NE(reader->actionInterface(), nullptr);
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    for (const auto& [key, modifiers] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Down, Qt::AltModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&face, &press);
    }
    EXPECT_EQ(clicks, 4);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&face, &down);
    EXPECT_EQ(clicks, 4) << "a plain Down does not open";
    for (const auto& [key, modifiers] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier}}) {
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(&face, &repeat);
    }
    EXPECT_EQ(clicks, 4) << "a held key's repeats do not open it again";
}

// The open list takes the keys on the current choice (the first that can be picked when there is
// none), and Space or Return picks the cursor's row.
TEST(DropdownOptionList, TakesTheKeysOnTheCurrentChoiceAndPicksBySpaceOrReturn) {
    QWidget window;
    auto* list = new DropdownOptionList(&window);
    list->setOptions({{std::nullopt, u"一"_s, false, u"使えません"_s}, {std::nullopt, u"二"_s, false}, {std::nullopt, u"三"_s, true}});
    window.show();
    list->setAccessibleName(u"実行内容"_s);
    list->focusCurrentChoice();
    EXPECT_EQ(list->currentIndex().row(), 2);
    std::vector<int> picked;
    QObject::connect(list, &DropdownOptionList::picked, [&picked](int row) { picked.push_back(row); });
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
    QApplication::sendEvent(list, &space);
    list->setCurrentIndex(list->model()->index(1, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(picked, (std::vector<int>{2, 1}));

    list->setOptions({{std::nullopt, u"一"_s, false, u"使えません"_s}, {std::nullopt, u"二"_s, false}});
    list->focusCurrentChoice();
    EXPECT_EQ(list->currentIndex().row(), 1);

    // The current choice is no longer offered: the cursor starts on the first row that can be picked.
    list->setOptions({{std::nullopt, u"一"_s, false}, {std::nullopt, u"二"_s, true, u"使えません"_s}, {std::nullopt, u"三"_s, false}});
    list->focusCurrentChoice();
    EXPECT_EQ(list->currentIndex().row(), 0);
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(picked, (std::vector<int>{2, 1, 0}));
}

// The key that opened the list, held on, repeats into it: the repeats pick nothing, while a held
// arrow still moves the cursor row by row.
TEST(DropdownOptionList, RepeatsOfAHeldKeyPickNothing) {
    QWidget window;
    auto* list = new DropdownOptionList(&window);
    list->setOptions({{std::nullopt, u"一"_s, true}, {std::nullopt, u"二"_s, false}, {std::nullopt, u"三"_s, false}});
    window.show();
    list->focusCurrentChoice();
    std::vector<int> picked;
    QObject::connect(list, &DropdownOptionList::picked, [&picked](int row) { picked.push_back(row); });
    for (const auto& [key, text] : std::vector<std::pair<int, QString>>{
             {Qt::Key_Space, u" "_s}, {Qt::Key_Return, u"\r"_s}, {Qt::Key_Enter, u"\r"_s}}) {
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, text, true);
        QApplication::sendEvent(list, &repeat);
    }
    EXPECT_TRUE(picked.empty());
    for (int i = 0; i < 2; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(list, &down);
    }
    EXPECT_EQ(list->currentIndex().row(), 2);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QApplication::sendEvent(list, &press);
    EXPECT_EQ(picked, std::vector<int>{2});
}

// A compact face (among small controls) lays its parts out with the compact sizes: smaller than the
// regular face for the same title, and its title, in the smaller type, whole where the regular one
// would be cut.
TEST(DropdownChrome, ACompactFaceIsSmallerAndShowsMoreOfItsTitle) {
    DropdownChrome regular;
    DropdownChrome compact;
    compact.setCompact(true);
    for (DropdownChrome* face : {&regular, &compact}) {
        face->setSystemImage(u"keyboard"_s);
        face->setTitle(u"ショートカット"_s, false);
    }
    const DropdownChrome::Metrics& m = DropdownChrome::compactMetrics();
    EXPECT_LT(compact.sizeHint().width(), regular.sizeHint().width());
    EXPECT_EQ(compact.sizeHint().height(), int(m.contentHeight + 2 * m.paddingY));
    EXPECT_LT(compact.sizeHint().height(), regular.sizeHint().height());
    const QSize width(compact.sizeHint().width(), compact.sizeHint().height());
    regular.resize(width);
    compact.resize(width);
    EXPECT_EQ(compact.shownTitle(), u"ショートカット"_s);
    EXPECT_NE(regular.shownTitle(), u"ショートカット"_s);
    const auto parts = DropdownChrome::layout(QSizeF(width), true, m);
    ASSERT_TRUE(parts.symbol.has_value());
    EXPECT_EQ(parts.symbol->left(), m.paddingX);
    EXPECT_EQ(parts.chevron.right(), width.width() - m.paddingX);
}

// A reader finds the rows as list items named by their titles, the current choice checked; a row
// that cannot be picked is disabled, says why, and offers no action.
TEST(DropdownOptionList, ReadersHearUnavailableRowsAsDisabledWithTheirReason) {
    QWidget window;
    auto* list = new DropdownOptionList(&window);
    list->setOptions({{std::nullopt, u"一"_s, false, u"この環境では使えません"_s}, {std::nullopt, u"二"_s, true}});
    window.show();
    list->setAccessibleName(u"実行内容"_s);
    list->focusCurrentChoice();
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::List);
    EXPECT_EQ(reader->text(QAccessible::Name), u"実行内容"_s);
    ASSERT_GE(reader->childCount(), 2);
    QAccessibleInterface* unavailable = reader->child(0);
    QAccessibleInterface* chosen = reader->child(1);
    EXPECT_EQ(unavailable->role(), QAccessible::ListItem);
    EXPECT_EQ(unavailable->text(QAccessible::Name), u"一"_s);
    EXPECT_EQ(unavailable->text(QAccessible::Description), u"この環境では使えません"_s);
    EXPECT_TRUE(unavailable->state().disabled);
    EXPECT_FALSE(unavailable->state().checked);
    EXPECT_TRUE(unavailable->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(chosen->text(QAccessible::Name), u"二"_s);
    EXPECT_TRUE(chosen->text(QAccessible::Description).isEmpty());
    EXPECT_FALSE(chosen->state().disabled);
    EXPECT_TRUE(chosen->state().checked);
    EXPECT_TRUE(chosen->state().focused) << "the keys are on the current choice";
    EXPECT_EQ(reader->focusChild(), chosen);

    std::vector<int> picked;
    QObject::connect(list, &DropdownOptionList::picked, [&picked](int row) { picked.push_back(row); });
    unavailable->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    chosen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::spinUntil([&] { return !picked.empty(); }));
    EXPECT_EQ(picked, std::vector<int>{1});
}

namespace dropdown_kit {

using Option = DropdownOptionRow::Option;

// Options by title, those written in brackets unavailable: "[一]" cannot be picked.
std::vector<Option> options(const QStringList& titles, int selected = -1) {
    std::vector<Option> result;
    for (int i = 0; i < titles.size(); ++i) {
        QString title = titles[i];
        const bool unavailable = title.startsWith(u'[');
        if (unavailable) {
            title = title.mid(1).chopped(1);
        }
        result.push_back({std::nullopt, title, i == selected, unavailable ? std::optional(u"使えません"_s) : std::nullopt});
    }
    return result;
}

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString text = key == Qt::Key_Space ? u" "_s : key == Qt::Key_Return || key == Qt::Key_Enter ? u"\r"_s : QString();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

// A dropdown over a fixed list in a shown window, the picks it reports and, for each, whether its
// list was still open then.
struct Dropdown {
    QWidget window;
    ChoiceDropdown* dropdown = new ChoiceDropdown(&window);
    std::vector<int> picks;
    std::vector<bool> openAtPick;
    int asked = 0;

    explicit Dropdown(std::vector<Option> shown) {
        dropdown->face()->setTitle(u"二"_s, false);
        dropdown->face()->setLabel(u"種類"_s);
        dropdown->setOptionsSource([this, shown] {
            ++asked;
            return shown;
        });
        QObject::connect(dropdown, &ChoiceDropdown::picked, [this](int row) {
            picks.push_back(row);
            openAtPick.push_back(dropdown->showing() || (dropdown->popover() && dropdown->popover()->isVisible()));
        });
        dropdown->resize(240, dropdown->sizeHint().height());
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void open() {
        dropdown->face()->setFocus();
        test::clickAt(dropdown->face(), QRectF(dropdown->face()->rect()).center());
        test::drainEvents();
    }
};

} // namespace dropdown_kit

// Where each key of moving takes the cursor over rows some of which cannot be picked: Home and End to
// the first and the last that can, the arrows to the next that can, a page (3 rows here) on to the
// nearest that can, short of it when none lies beyond; an end holds the cursor.
TEST(DropdownOptionList, TheMoveKeysGoOnlyToRowsThatCanBePicked) {
    // Rows 0, 3 and 6 cannot be picked.
    const auto pickable = [](int row) { return row != 0 && row != 3 && row != 6; };
    const struct {
        int key, from, to;
    } cases[] = {
        {Qt::Key_Home, 4, 1},    {Qt::Key_End, 1, 5},     {Qt::Key_Down, 2, 4},    {Qt::Key_Up, 4, 2},
        {Qt::Key_Up, 1, 1},      {Qt::Key_Down, 5, 5},    {Qt::Key_PageDown, 1, 4}, {Qt::Key_PageDown, 4, 5},
        {Qt::Key_PageUp, 5, 2},  {Qt::Key_PageUp, 2, 1},  {Qt::Key_Down, -1, 1},   {Qt::Key_Up, -1, 5},
        {Qt::Key_End, -1, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DropdownOptionList::cursorAfter(c.key, c.from, 7, 3, pickable), c.to)
            << QKeySequence(c.key).toString().toStdString() << " from " << c.from;
    }
    EXPECT_EQ(DropdownOptionList::cursorAfter(Qt::Key_End, -1, 2, 3, [](int) { return false; }), -1) << "nowhere to go";
}

// Only a plain Return, Enter or Space picks (a keypad's Enter too); with Ctrl, Shift or Alt held they
// pick nothing, nor do the moves move. End then Return picks the last row that can be picked, Home
// then Return the first.
TEST(DropdownOptionList, OnlyAPlainKeyPicksAndEndAndHomeReachTheEnds) {
    QWidget window;
    auto* list = new DropdownOptionList(&window);
    list->setOptions(dropdown_kit::options({u"[一]"_s, u"二"_s, u"三"_s, u"四"_s, u"[五]"_s}, 2));
    window.show();
    list->focusCurrentChoice();
    std::vector<int> picked;
    QObject::connect(list, &DropdownOptionList::picked, [&picked](int row) { picked.push_back(row); });
    for (const auto& [key, modifiers] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_Space, Qt::ShiftModifier},
             {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier}, {Qt::Key_End, Qt::ControlModifier},
             {Qt::Key_Down, Qt::ShiftModifier}}) {
        dropdown_kit::press(list, key, modifiers);
    }
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(list->currentIndex().row(), 2);
    dropdown_kit::press(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), 3);
    dropdown_kit::press(list, Qt::Key_Return);
    dropdown_kit::press(list, Qt::Key_Home);
    dropdown_kit::press(list, Qt::Key_Enter, Qt::KeypadModifier);
    dropdown_kit::press(list, Qt::Key_PageDown);
    dropdown_kit::press(list, Qt::Key_Space);
    EXPECT_EQ(picked, (std::vector<int>{3, 1, 3}));
}

// A pick closes the list and then reports the row, once: a host that rebuilds itself on the report
// meets a closed list, and a second press that reaches the closed list (a reader's, queued) is not
// reported again.
TEST(ChoiceDropdown, ClosesBeforeItReportsThePickAndReportsItOnce) {
    dropdown_kit::Dropdown host(dropdown_kit::options({u"一"_s, u"二"_s, u"三"_s}, 1));
    int closings = 0;
    QObject::connect(host.dropdown, &ChoiceDropdown::closed, [&closings] { ++closings; });
    host.open();
    ASSERT_TRUE(host.dropdown->showing());
    QPointer<DropdownOptionList> list = host.dropdown->list();
    ASSERT_NE(list, nullptr);
    test::clickAt(list->viewport(), QRectF(list->rowRect(2)).center());
    EXPECT_EQ(host.picks, std::vector<int>{2});
    EXPECT_EQ(host.openAtPick, std::vector<bool>{false}) << "reported while the list was still open";
    EXPECT_EQ(closings, 1);
    ASSERT_TRUE(list) << "a closed list goes only once the event loop turns";
    list->pressPaintedElement(0);
    test::drainEvents();
    EXPECT_EQ(host.picks, std::vector<int>{2});

    host.open();
    ASSERT_TRUE(host.dropdown->list());
    dropdown_kit::press(host.dropdown->list(), Qt::Key_Return);
    EXPECT_EQ(host.picks, (std::vector<int>{2, 1}));
    EXPECT_EQ(host.openAtPick, (std::vector<bool>{false, false}));
}

// The face only opens: clicked again, or opened again by its owner, the open list stays the one
// list; Escape closes it without a pick and gives the keys back to the face.
TEST(ChoiceDropdown, OpensOnceAndEscapeGivesTheKeysBackToTheFace) {
    dropdown_kit::Dropdown host(dropdown_kit::options({u"一"_s, u"二"_s}, 1));
    host.open();
    PopoverFrame* first = host.dropdown->popover();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->accessibleName(), u"種類"_s);
    EXPECT_EQ(host.dropdown->list()->accessibleName(), u"種類"_s);
    EXPECT_TRUE(test::spinUntil([&] { return host.dropdown->list()->hasFocus(); }, 5000));
    EXPECT_EQ(host.dropdown->list()->currentIndex().row(), 1) << "the keys start on the current choice";
    test::clickAt(host.dropdown->face(), QRectF(host.dropdown->face()->rect()).center());
    host.dropdown->openList();
    EXPECT_EQ(host.dropdown->popover(), first);
    EXPECT_EQ(host.asked, 1);
    dropdown_kit::press(host.dropdown->list(), Qt::Key_Escape);
    test::drainEvents();
    EXPECT_FALSE(host.dropdown->showing());
    EXPECT_TRUE(host.picks.empty());
    EXPECT_TRUE(test::spinUntil([&] { return host.dropdown->face()->hasFocus(); }, 5000));
}

// Options may come after the list opened (a list still loading): until then the message stands in
// their place and the popover holds the keys; the rows, once there, take them on the current choice.
TEST(ChoiceDropdown, OptionsThatComeLaterTakeTheKeys) {
    dropdown_kit::Dropdown host({});
    host.dropdown->setMessage(u"探しています…"_s);
    host.open();
    ASSERT_TRUE(host.dropdown->popover());
    EXPECT_TRUE(host.dropdown->message()->isVisibleTo(host.dropdown->popover()));
    EXPECT_FALSE(host.dropdown->list()->isVisibleTo(host.dropdown->popover()));
    host.dropdown->setMessage(QString());
    host.dropdown->setOptions(dropdown_kit::options({u"一"_s, u"二"_s, u"三"_s}, 2));
    EXPECT_FALSE(host.dropdown->message()->isVisibleTo(host.dropdown->popover()));
    EXPECT_TRUE(test::spinUntil([&] { return host.dropdown->list()->hasFocus(); }, 5000));
    EXPECT_EQ(host.dropdown->list()->currentIndex().row(), 2);
    dropdown_kit::press(host.dropdown->list(), Qt::Key_Up);
    dropdown_kit::press(host.dropdown->list(), Qt::Key_Space);
    EXPECT_EQ(host.picks, std::vector<int>{1});
}

// Opened again at once after a close (its old popover not yet gone), the list shows its message in
// the new popover, not in the one that is going.
TEST(ChoiceDropdown, AMessageShowsInEachOpeningEvenBeforeTheLastPopoverIsGone) {
    dropdown_kit::Dropdown host({});
    host.dropdown->setMessage(u"探しています…"_s);
    host.open();
    PopoverFrame* first = host.dropdown->popover();
    ASSERT_NE(first, nullptr);
    host.dropdown->closeList();
    host.dropdown->openList();
    PopoverFrame* second = host.dropdown->popover();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    ASSERT_NE(host.dropdown->message(), nullptr);
    EXPECT_TRUE(second->isAncestorOf(host.dropdown->message()));
    EXPECT_TRUE(host.dropdown->message()->isVisibleTo(second));
}

// The list is as tall as its rows and the spacing between them (none below the last) and the divider
// where there is one: nothing to scroll. Capped, it scrolls, and End brings the last row whole into
// view, its bottom on the list's.
TEST(DropdownOptionList, IsAsTallAsItsRowsAndScrollsOnlyPastItsCap) {
    const double pitch = DropdownOptionRow::rowHeight() + DropdownOptionList::rowSpacing;
    QStringList forty;
    for (int i = 0; i < 40; ++i) {
        forty << QString::number(i);
    }
    const struct {
        QStringList titles;
        int divider;
        double cap;
        int height;
    } cases[] = {
        {{u"一"_s, u"二"_s, u"三"_s}, -1, 0, int(3 * pitch - DropdownOptionList::rowSpacing)},
        {{u"一"_s, u"二"_s, u"三"_s}, 0, 0, int(3 * pitch - DropdownOptionList::rowSpacing + DropdownOptionList::dividerSpace)},
        {forty, -1, 260, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.size());
        QWidget window;
        auto* list = new DropdownOptionList(&window);
        list->setMaximumListHeight(c.cap);
        list->setDividerAfter(c.divider);
        list->setOptions(dropdown_kit::options(c.titles, 0));
        window.show();
        list->focusCurrentChoice();
        test::drainEvents();
        EXPECT_EQ(list->height(), c.height);
        EXPECT_EQ(list->viewport()->height(), c.height);
        dropdown_kit::press(list, Qt::Key_End);
        test::drainEvents();
        const QRect last = list->rowRect(int(c.titles.size()) - 1);
        EXPECT_EQ(last.bottom(), list->viewport()->height() - 1) << "the last row ends where the list does";
        if (c.cap == 0) {
            EXPECT_EQ(list->rowRect(0).top(), 0) << "nothing scrolled";
        }
    }
}

// The popover, list and message accessors are null as soon as the list closes, however it closes
// (its owner, Escape, a pick, the popup hidden as a click outside hides it), though the popover goes
// only later; a press still queued for a list already closed picks nothing in the next opening.
TEST(ChoiceDropdown, ItsPartsAreNullAsSoonAsItClosesAndAClosedListPicksNothing) {
    dropdown_kit::Dropdown host(dropdown_kit::options({u"一"_s, u"二"_s, u"三"_s}, 1));
    host.dropdown->setMessage(u"探しています…"_s);
    const std::vector<std::pair<const char*, std::function<void()>>> closings{
        {"closeList", [&] { host.dropdown->closeList(); }},
        {"Escape", [&] { dropdown_kit::press(host.dropdown->popover(), Qt::Key_Escape); }},
        {"hidden", [&] { host.dropdown->popover()->hide(); }},
        {"pick", [&] {
             host.dropdown->setMessage(QString());
             dropdown_kit::press(host.dropdown->list(), Qt::Key_Return);
         }},
    };
    for (const auto& [how, close] : closings) {
        SCOPED_TRACE(how);
        host.open();
        ASSERT_TRUE(host.dropdown->showing());
        QPointer<PopoverFrame> popover = host.dropdown->popover();
        ASSERT_TRUE(popover && host.dropdown->list() && host.dropdown->message());
        close();
        EXPECT_FALSE(host.dropdown->showing());
        EXPECT_TRUE(popover) << "the popover itself goes later";
        EXPECT_EQ(host.dropdown->popover(), nullptr);
        EXPECT_EQ(host.dropdown->list(), nullptr);
        EXPECT_EQ(host.dropdown->message(), nullptr);
        host.dropdown->setMessage(u"探しています…"_s);
        EXPECT_EQ(host.dropdown->message(), nullptr) << "no message made for a closed list";
    }
    EXPECT_EQ(host.picks, std::vector<int>{1});

    host.dropdown->setMessage(QString());
    host.open();
    QPointer<DropdownOptionList> closed = host.dropdown->list();
    host.dropdown->closeList();
    host.dropdown->openList();
    ASSERT_TRUE(closed);
    closed->pressPaintedElement(2);
    test::drainEvents();
    EXPECT_EQ(host.picks, std::vector<int>{1}) << "the closed list's press is no pick";
    EXPECT_TRUE(host.dropdown->showing());
}

// With the list open Alt+Up closes it as Escape does, the keys back on the face; so too while a message
// stands in the rows' place and the popover holds the keys. Alt+Down on the face opens it again.
TEST(ChoiceDropdown, AltUpClosesTheOpenListAndAltDownOpensIt) {
    for (const bool message : {false, true}) {
        SCOPED_TRACE(message ? "message" : "rows");
        dropdown_kit::Dropdown host(dropdown_kit::options({u"一"_s, u"二"_s}, 1));
        host.dropdown->setMessage(message ? u"探しています…"_s : QString());
        host.open();
        ASSERT_TRUE(host.dropdown->showing());
        QWidget* keys = message ? static_cast<QWidget*>(host.dropdown->popover()) : host.dropdown->list();
        ASSERT_TRUE(test::spinUntil([&] { return keys->hasFocus(); }, 5000));
        dropdown_kit::press(keys, Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(host.dropdown->showing()) << "Alt+Down leaves an open list open";
        dropdown_kit::press(keys, Qt::Key_Up, Qt::AltModifier);
        EXPECT_FALSE(host.dropdown->showing());
        EXPECT_TRUE(host.picks.empty());
        EXPECT_TRUE(test::spinUntil([&] { return host.dropdown->face()->hasFocus(); }, 5000));
        dropdown_kit::press(host.dropdown->face(), Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(host.dropdown->showing());
        EXPECT_EQ(host.asked, 2);
    }
}

// With nothing to list the popover holds the keys, and what it says is part of what the focus says:
// its description is the message, following the message as it changes (still looking, then nothing
// found), and none once rows stand in its place.
TEST(ChoiceDropdown, AnEmptyListsPopoverHoldsTheKeysDescribedByItsMessage) {
    dropdown_kit::Dropdown host({});
    host.dropdown->setMessage(u"探しています…"_s);
    host.open();
    PopoverFrame* popover = host.dropdown->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(test::spinUntil([&] { return popover->hasFocus(); }, 5000)) << "the keys are on the popover itself";
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(popover);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), u"種類"_s);
    EXPECT_EQ(reader->text(QAccessible::Description), u"探しています…"_s);
    host.dropdown->setMessage(u"見つかりません。"_s, Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(reader->text(QAccessible::Description), u"見つかりません。"_s);
    EXPECT_TRUE(popover->hasFocus());
    host.dropdown->setMessage(QString());
    host.dropdown->setOptions(dropdown_kit::options({u"一"_s}, 0));
    EXPECT_TRUE(reader->text(QAccessible::Description).isEmpty());
    EXPECT_TRUE(test::spinUntil([&] { return host.dropdown->list()->hasFocus(); }, 5000));
}
