#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/DropdownOptionRow.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>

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

    DropdownOptionRow row({std::nullopt, QString(300, u'W'), true});
    row.resize(238, int(DropdownOptionRow::rowHeight()));
    int clicks = 0;
    QObject::connect(&row, &DropdownOptionRow::clicked, [&clicks] { ++clicks; });
    test::clickAt(&row, QPointF(230, 5)); // the empty right end takes clicks too
    EXPECT_EQ(clicks, 1);
    test::hover(&row, true);
    EXPECT_TRUE(row.hovering());
    EXPECT_TRUE(DropdownOptionRow::shownTitle(row.option(), 238).endsWith(u'…'));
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
// none), is named as given, and Space or Return picks the cursor's row.
TEST(DropdownOptionList, TakesTheKeysOnTheCurrentChoiceAndPicksBySpaceOrReturn) {
    QWidget window;
    auto* list = new DropdownOptionList(&window);
    list->setOptions({{std::nullopt, u"一"_s, false, u"使えません"_s}, {std::nullopt, u"二"_s, false}, {std::nullopt, u"三"_s, true}});
    window.show();
    list->takeKeys(u"実行内容"_s);
    EXPECT_EQ(list->accessibleName(), u"実行内容"_s);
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
    list->takeKeys(u"実行内容"_s);
    EXPECT_EQ(list->currentIndex().row(), 1);

    // The current choice is no longer offered: the cursor starts on the first row that can be picked.
    list->setOptions({{std::nullopt, u"一"_s, false}, {std::nullopt, u"二"_s, true, u"使えません"_s}, {std::nullopt, u"三"_s, false}});
    list->takeKeys(u"実行内容"_s);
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
    list->takeKeys(u"実行内容"_s);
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

// A row with the keys takes a fresh Return or Space as a click; the repeats of a held key do not
// press it again (a held key would pick and close the list on its first repeat).
TEST(DropdownOptionRow, OnlyAFreshPressClicksIt) {
    QWidget list;
    auto* row = new DropdownOptionRow({std::nullopt, u"一"_s, true}, &list);
    list.show();
    row->setFocus();
    int clicks = 0;
    QObject::connect(row, &DropdownOptionRow::clicked, [&clicks] { ++clicks; });
    const std::vector<std::pair<int, QString>> keys{{Qt::Key_Return, u"\r"_s}, {Qt::Key_Enter, u"\r"_s}, {Qt::Key_Space, u" "_s}};
    for (const auto& [key, text] : keys) {
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, text, true);
        QApplication::sendEvent(row, &repeat);
        QKeyEvent repeatUp(QEvent::KeyRelease, key, Qt::NoModifier, text, true);
        QApplication::sendEvent(row, &repeatUp);
    }
    EXPECT_EQ(clicks, 0);
    for (const auto& [key, text] : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(row, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(row, &release);
    }
    EXPECT_EQ(clicks, 3);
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
    list->takeKeys(u"実行内容"_s);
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
