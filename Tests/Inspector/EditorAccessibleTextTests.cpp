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
    ASSERT_TRUE(accessible && accessible->editableTextInterface() && accessible->textInterface());
    accessible->editableTextInterface()->replaceText(0, accessible->textInterface()->characterCount(), text);
}

} // namespace

// A screen reader's text reaches the stored item as typed text does.
TEST(EditorAccessibleText, TextAndUrlSetThroughAccessibilityAreCommitted) {
    auto clock = std::make_shared<test::ManualAppClock>();
    InspectorServices services;
    services.clock = clock;
    ItemInspector inspector(services);
    inspector.resize(ItemInspector::columnWidth, 900);
    inspector.show();

    struct Row {
        Action action;
        QString objectName;
        QString set;
        Action committed;
    };
    const Row rows[] = {
        {Action::text(u"前"_s), A11y::inspector::text, u"後の文"_s, Action::text(u"後の文"_s)},
        {Action::urlOpen(u"https://a.example"_s), A11y::inspector::url, u" https://b.example/x "_s,
         Action::urlOpen(u"https://b.example/x"_s)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawText(row.action.kind()).data());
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
        EXPECT_EQ(commits.back().action, row.committed);
    }
}
