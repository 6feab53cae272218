/*
 * Gives one shown inspector a series of items with wide values and measures it after each. The
 * content widget, the visible controls inside it and the inspector's own width are compared with
 * the column. Events are drained after each item so that the layout has settled before it is
 * measured.
 */
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

// Wide values (a long application id, a recorded combination in a macro step) never make the
// inspector's content wider than its column, so its own controls stay whole.
TEST(InspectorColumn, WideValuesNeverWidenTheContentBeyondTheColumn) {
    // Declared before the inspector, which is given its address, so that it is destroyed after it.
    KeyRecordingHub hub(nullptr, nullptr);
    InspectorServices services;
    services.clock = std::make_shared<test::ManualAppClock>();
    services.recording = &hub;
    ItemInspector inspector(services);
    inspector.resize(ItemInspector::columnWidth, 900);
    inspector.show();

    const KeyCombo ringHotkey(49, 0x120000);
    // The macro's address is 220 characters long, 200 of them one unbroken run of letters that
    // offers no space to wrap at.
    const Action actions[] = {
        Action::appLaunch(u"io.github.celluloid_player.Celluloid"_s),
        Action::macro({MacroStep{Action::keystroke(ringHotkey), 0}, MacroStep{Action::urlOpen(u"https://example.com/"_s + QString(200, u'a')), 0}}),
        Action::keystroke(ringHotkey),
    };
    const QUuid menuID = QUuid::createUuid();
    for (const Action& action : actions) {
        SCOPED_TRACE(rawText(action.kind()).data());
        const MenuItem item(QUuid::createUuid(), u"項目"_s, LurelIcon::sfSymbol(u"star"_s), action, 0);
        Menu menu(menuID, QUuid::createUuid(), u"メニュー"_s);
        menu.items = {item};
        inspector.setItem(menu, InspectorEditor::fixedMenus({menu}), item, [](const QUuid&, const MenuItemEdit&) {});
        test::drainEvents();
        ASSERT_NE(inspector.widget(), nullptr);
        // The viewport is the part of the column that can be seen; content wider than it would be
        // cut off or need sideways scrolling.
        EXPECT_LE(inspector.widget()->width(), inspector.viewport()->width());
        // Every control inside ends within the column.
        for (const QWidget* child : inspector.widget()->findChildren<QWidget*>()) {
            // Hidden controls take no room, and separate windows are not placed inside the column,
            // so both are left out.
            if (child->isVisibleTo(inspector.widget()) && !child->isWindow()) {
                // A widget's position is relative to its parent, so nested controls are mapped to
                // the content widget before comparing.
                const QRect inHolder(child->mapTo(inspector.widget(), QPoint(0, 0)), child->size());
                EXPECT_LE(inHolder.right(), inspector.viewport()->width()) << child->metaObject()->className() << " "
                                                                         << qPrintable(child->objectName());
            }
        }
        EXPECT_EQ(inspector.width(), ItemInspector::columnWidth);
        // The action's kind is part of the name, so each of the three pictures gets its own file.
        inspector.grab().save(test::artifactsDir() + u"/inspector-column-"_s + QString::fromLatin1(rawText(action.kind()).data()) + u".png"_s);
    }
}
