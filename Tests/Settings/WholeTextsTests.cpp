/*
 * Opens the settings window on made-up menus, takes it through selections and sizes, and measures
 * whether texts fit the space their widgets got. cutText() gives the reason a text is cut or an
 * empty string, so a failed comparison prints the measured numbers, while insideAcross() checks a
 * widget against its scroll area's visible width. Both read finished geometry, so
 * test::drainEvents() runs after the resizing and selecting and before anything is measured.
 */
#include "SettingsWindowFixture.hpp"

#include "DesignSystem/A11y.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/MenuEditor/TriggerRow.hpp"
#include "Features/Settings/MenuEditor/TriggerSection.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Support/TestArtifacts.hpp"

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>

using namespace tessarune;
using test::settingsUuid;

namespace {

// Why a text of `widget` is not shown whole, empty when it is: a wrapping label or control has the
// height its text needs at its width, any other (and a label kept to one line) the width its one
// line needs.
QString cutText(const QWidget* widget, bool oneLine) {
    // Comes first because a wrapping label would otherwise be judged by its height, and a text
    // broken onto a second line would pass even where oneLine asks for a single one.
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && (oneLine || !label->wordWrap())) {
        // Rounded up because widths are whole pixels: an advance of 71.2 needs 72, and a label 71
        // wide is reported as cut.
        const int needed = qCeil(QFontMetricsF(label->font()).horizontalAdvance(label->text()));
        return label->width() >= needed ? QString() : QStringLiteral("one line needs %1, has %2").arg(needed).arg(label->width());
    }
    // What wraps grows downwards as it gets narrower, so the height is compared with the one
    // needed at the present width.
    if (widget->hasHeightForWidth()) {
        const int needed = widget->heightForWidth(widget->width());
        return widget->height() >= needed ? QString()
                                          : QStringLiteral("needs %1 high at %2, has %3").arg(needed).arg(widget->width()).arg(widget->height());
    }
    // With no height that depends on width, the size hint's width stands for what the content
    // needs.
    const int needed = widget->sizeHint().width();
    return widget->width() >= needed ? QString() : QStringLiteral("needs %1 wide, has %2").arg(needed).arg(widget->width());
}

// Whether `widget` ends inside what its scroll area shows across.
bool insideAcross(const QWidget* widget, const QScrollArea* area) {
    // mapTo() needs the viewport to be an ancestor of the widget, so callers have to pass the area
    // that really contains it.
    const QPoint at = widget->mapTo(area->viewport(), QPoint(0, 0));
    // Only the horizontal span counts, as content may scroll vertically. In a viewport 310 wide, a
    // widget at 12 that is 300 wide ends at 312 and fails.
    return at.x() >= 0 && at.x() + widget->width() <= area->viewport()->width();
}

} // namespace

// At the window's opening size and at its minimum size, the texts of the inspector and of the
// trigger section show whole, and nothing in the menu's column runs past its right edge.
TEST(SettingsWholeTexts, InspectorAndTriggerTextsShowWholeAtTheOpeningAndTheMinimumSize) {
    test::SettingsWorld world;
    // Given neither keyboard nor hotkeys, as this test shows a recorder but never records. It is
    // declared before the window and so outlives it.
    KeyRecordingHub hub(nullptr, nullptr);
    const KeyCombo ringHotkey(49, EventFlags::maskCommand | EventFlags::maskShift);
    Menu withTriggers(settingsUuid(10), settingsUuid(1), QStringLiteral("Main Menu"));
    // One key and one mouse trigger, so the caption case has more than one row to look through.
    withTriggers.triggers = {Trigger(settingsUuid(500), TriggerKind::hotkey(ringHotkey), OperationMode::releaseOrClick),
                             Trigger(settingsUuid(501), TriggerKind::mouse(2, 0), OperationMode::toggle)};
    // The keystroke action is what gives the key recorder case something to find in the inspector.
    withTriggers.items = {MenuItem(settingsUuid(100), QStringLiteral("コピー"), QStringLiteral("star"), Action::keystroke(ringHotkey), 0)};
    // Left without triggers, so that its section has the explanation to show.
    Menu without(settingsUuid(11), settingsUuid(1), QStringLiteral("Second"));
    without.items = {MenuItem(settingsUuid(200), QStringLiteral("Wi-Fi"), QStringLiteral("wifi"), Action::wifiConnect(QStringLiteral("Home")), 0)};
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル"), std::nullopt, std::nullopt,
                       {settingsUuid(10), settingsUuid(11)}, settingsUuid(10))},
              {withTriggers, without});
    SettingsEnvironment environment = world.settingsEnvironment();
    environment.choosers.recording = &hub;
    SettingsWindow window(environment);
    window.present();

    using Finder = std::function<QList<QWidget*>(MenuDetailColumn&)>;
    // The name is captured by value because the finder outlives this call. The column is a
    // parameter because it is fetched only after a case's menu and item are selected.
    const auto inInspector = [](const QString& name) -> Finder {
        return [name](MenuDetailColumn& column) {
            QList<QWidget*> found;
            for (QWidget* widget : column.inspector().findChildren<QWidget*>(name)) {
                found << widget;
            }
            return found;
        };
    };
    struct Case {
        const char* what;
        QUuid menu;
        QUuid item;
        Finder find;
        // Matters for labels only: true asks for the whole text on one line even if the label may
        // wrap.
        bool oneLine = false;
    };
    const std::vector<Case> cases{
        {"the key recorder's combination and hint", settingsUuid(10), settingsUuid(100), inInspector(A11y::inspector::keystroke)},
        {"save to the library", settingsUuid(10), settingsUuid(100), inInspector(A11y::settings::actionSaveToLibrary)},
        {"pick from the library", settingsUuid(10), settingsUuid(100), inInspector(A11y::settings::actionLibraryPick)},
        {"pick from the library, nothing to save", settingsUuid(11), settingsUuid(200), inInspector(A11y::settings::actionLibraryPick)},
        {"each trigger's mode caption", settingsUuid(10), settingsUuid(100),
         [](MenuDetailColumn& column) {
             QList<QWidget*> found;
             for (TriggerRow* row : column.findChildren<TriggerRow*>()) {
                 for (QLabel* label : row->findChildren<QLabel*>()) {
                     // Captions are recognised by their wording, so changing it leaves the list
                     // empty and trips the assertion on found below.
                     if (label->text() == QStringLiteral("操作モード")) {
                         found << label;
                     }
                 }
             }
             return found;
         },
         true},
        {"the explanation of a menu without triggers", settingsUuid(11), settingsUuid(200),
         [](MenuDetailColumn& column) { return QList<QWidget*>{column.findChild<TriggerSection*>()->explanation()}; }},
    };

    // The minimum size comes last, so it is also the size of the picture saved after the loops.
    for (const QSize size : {QSize(1080, 700), SettingsWindow::minimumContentSize}) {
        window.resize(size);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << size.width() << " x " << size.height());
            // The item belongs to this menu, so the menu is selected first.
            window.model().setSelectedMenuID(c.menu);
            window.model().setSelectedItemID(c.item);
            test::drainEvents();
            // Fetched anew after each selection, so no pointer from an earlier case is used on a
            // pane that may have been replaced.
            auto* pane = qobject_cast<ProfileEditorPane*>(window.detailPane());
            ASSERT_TRUE(pane && pane->detailColumn());
            MenuDetailColumn& column = *pane->detailColumn();
            const QList<QWidget*> found = c.find(column);
            // An empty list would skip the loop below and pass with nothing measured.
            ASSERT_FALSE(found.isEmpty());
            for (const QWidget* widget : found) {
                ASSERT_TRUE(widget->isVisible());
                EXPECT_EQ(cutText(widget, c.oneLine), QString()) << qPrintable(widget->objectName());
                // Inspector texts are checked against the inspector, while the trigger section's
                // texts sit in the list column; the wrong area would not be an ancestor for
                // mapTo().
                const QScrollArea* area = column.inspector().isAncestorOf(widget) ? &column.inspector() : column.listColumn();
                EXPECT_TRUE(insideAcross(widget, area)) << qPrintable(widget->objectName());
            }
            // Nothing in the menu's column is wider than what it shows.
            for (const QWidget* child : column.listColumn()->widget()->findChildren<QWidget*>()) {
                // Hidden children may not have been laid out, and a child that is a window of its
                // own has no place in the column.
                if (child->isVisible() && !child->isWindow()) {
                    EXPECT_TRUE(insideAcross(child, column.listColumn()))
                        << child->metaObject()->className() << " " << qPrintable(child->objectName());
                }
            }
        }
    }
    window.grab().save(test::artifactsDir() + QStringLiteral("/settings-whole-texts-minimum.png"));
}

// The excluded applications' empty list says so whole at either size, the pane made at that size.
TEST(SettingsWholeTexts, TheExcludedApplicationsEmptyTextShowsWhole) {
    test::SettingsWorld world;
    // One profile, no menus and no exclusions, so the excluded list has only its empty text to
    // show.
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル"))}, {});
    SettingsWindow window(world.settingsEnvironment());
    window.present();
    for (const QSize size : {QSize(1080, 700), SettingsWindow::minimumContentSize}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        // From the second size on, the excluded pane is still selected from the pass before. Going
        // to a profile first makes the selection below a real change, so the pane is built at this
        // size and not merely resized.
        window.model().select(SettingsSelection::profile(std::nullopt));
        test::drainEvents();
        window.model().select(SettingsSelection::pane(SettingsSelection::Kind::excludedApps));
        auto* pane = qobject_cast<ExcludedAppsPane*>(window.detailPane());
        ASSERT_NE(pane, nullptr);
        // The empty state need not be visible as soon as the pane exists, so this waits for it;
        // the drain after it lets the layout settle before measuring.
        ASSERT_TRUE(test::spinUntil([&] { return pane->emptyState()->isVisible(); }));
        test::drainEvents();
        const QLabel* text = pane->emptyState()->textLabel();
        // The label must fit on one line even if it may wrap; the check after it measures the
        // whole empty state by its own height or width.
        EXPECT_EQ(cutText(text, true), QString()) << qPrintable(text->text());
        EXPECT_EQ(cutText(pane->emptyState(), false), QString());
    }
}
