/*
 * Plays the part of a screen reader: replaces the text of an inspector field through QAccessible
 * and checks what reaches the commit callback. Each test gives the inspector an item and a
 * callback that records edits, sets a field, moves the manual clock on by the commit delay and
 * drains events. Only then are the records read, because a commit waits for that clock. The
 * fixture builds the clock, the services and the shown inspector for each test.
 */
#include "DesignSystem/A11y.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// What a screen reader does to set a field's text (the editable-text interface's replace).
void setThroughAccessibility(QLineEdit* field, const QString& text) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    // A failed assertion here returns from this helper only; the calling test goes on to its own
    // checks.
    ASSERT_TRUE(accessible && accessible->editableTextInterface() && accessible->textInterface());
    // The range from 0 to the character count covers the whole old text, so nothing of it is left
    // around the new one.
    accessible->editableTextInterface()->replaceText(0, accessible->textInterface()->characterCount(), text);
}

// An inspector on screen whose commits wait for the manual clock.
class EditorAccessibleText : public ::testing::Test {
protected:
    EditorAccessibleText() {
        inspector.resize(ItemInspector::columnWidth, 900);
        inspector.show();
    }

    // Keep this order: the services' initialiser reads the clock, and the inspector is built from
    // the services.
    std::shared_ptr<test::ManualAppClock> clock = std::make_shared<test::ManualAppClock>();
    InspectorServices services = [this] {
        InspectorServices made;
        made.clock = clock;
        return made;
    }();
    ItemInspector inspector{services};
};

} // namespace

// A screen reader's text reaches the stored item as typed text does.
TEST_F(EditorAccessibleText, TextAndUrlSetThroughAccessibilityAreCommitted) {
    struct Row {
        Action action;
        QString objectName;
        QString set;
        Action committed;
    };
    // The address is set with a space at each end and expected without them, so the row also
    // covers trimming.
    const Row rows[] = {
        {Action::text(u"前"_s), A11y::inspector::text, u"後の文"_s, Action::text(u"後の文"_s)},
        {Action::urlOpen(u"https://a.example"_s), A11y::inspector::url, u" https://b.example/x "_s,
         Action::urlOpen(u"https://b.example/x"_s)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawText(row.action.kind()).data());
        // A new list for each row, so that a commit of the first cannot satisfy the check of the
        // second.
        std::vector<MenuItemEdit> commits;
        const MenuItem item(QUuid::createUuid(), u"項目"_s, LurelIcon::sfSymbol(u"star"_s), row.action, 0);
        Menu menu(QUuid::createUuid(), QUuid::createUuid(), u"メニュー"_s);
        menu.items = {item};
        inspector.setItem(menu, InspectorEditor::fixedMenus({menu}), item,
                          [&](const QUuid&, const MenuItemEdit& edit) { commits.push_back(edit); });
        test::drainEvents();
        auto* field = inspector.findChild<QLineEdit*>(row.objectName);
        ASSERT_NE(field, nullptr);
        setThroughAccessibility(field, row.set);
        clock->advance(InspectorEditor::commitDelaySeconds);
        test::drainEvents();
        ASSERT_FALSE(commits.empty());
        // Only the last commit counts; earlier ones may have come before it.
        EXPECT_EQ(commits.back().action, row.committed);
    }
}

// A title set by a screen reader (the editable-text interface's replace) is committed as typing is;
// showing another item's title is no edit of it.
TEST_F(EditorAccessibleText, AReadersTitleIsCommittedAndAShownTitleIsNot) {
    std::vector<MenuItemEdit> commits;
    // Both items share this recorder, so an edit of either would be seen.
    const auto record = [&](const QUuid&, const MenuItemEdit& edit) { commits.push_back(edit); };
    const MenuItem first(QUuid::createUuid(), u"前"_s, LurelIcon::sfSymbol(u"star"_s), Action::text(u"a"_s), 0);
    const MenuItem second(QUuid::createUuid(), u"別"_s, LurelIcon::sfSymbol(u"star"_s), Action::text(u"b"_s), 1);
    Menu menu(QUuid::createUuid(), QUuid::createUuid(), u"メニュー"_s);
    menu.items = {first, second};
    inspector.setItem(menu, InspectorEditor::fixedMenus({menu}), first, record);
    test::drainEvents();
    auto* field = inspector.findChild<QLineEdit*>(A11y::inspector::title);
    ASSERT_NE(field, nullptr);

    setThroughAccessibility(field, u"後"_s);
    clock->advance(InspectorEditor::commitDelaySeconds);
    test::drainEvents();
    ASSERT_FALSE(commits.empty());
    EXPECT_EQ(commits.back().itemID, first.id());
    EXPECT_EQ(commits.back().title, u"後"_s);

    // Emptied so that the last check speaks of the second item alone.
    commits.clear();
    inspector.setItem(menu, InspectorEditor::fixedMenus({menu}), second, record);
    test::drainEvents();
    field = inspector.findChild<QLineEdit*>(A11y::inspector::title); // the panel is built anew
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), u"別"_s);
    // Waits out the full delay, so that an edit wrongly scheduled by showing the title would come
    // due and be recorded.
    clock->advance(InspectorEditor::commitDelaySeconds);
    test::drainEvents();
    EXPECT_TRUE(commits.empty());
}
