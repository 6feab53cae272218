/*
 * Puts a profile editor pane on a fake keyboard, app index and file chooser, so that a test can
 * drive its menu column and read back what was stored. A test puts menus in the store, then calls
 * open(); the helpers that reach through the pane need that call first. Pane and test share the
 * one inherited selection, so either sees what the other selects.
 */
#pragma once

#include "Data/Stores/GlobalLibraryController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "ProfileEditor/ProfileEditorFixture.hpp"
#include "Support/FakeIconFileChooser.hpp"
#include "Support/ScriptableLibraryStore.hpp"
#include "Support/TestArtifacts.hpp"

#include <QApplication>
#include <QFocusEvent>

#include <memory>

namespace tessarune::test {

// The order is the item's slot in a ring: orders 0, 1 and 4 leave slots 2 and 3 free.
inline MenuItem item(int n, const char* title, int64_t order) {
    return MenuItem(uuid(n), QString::fromUtf8(title), LurelIcon::sfSymbol(QStringLiteral("command")),
                    Action::emptyKeystroke(), order);
}

// The profile editor pane of one application, on the real controller over a store whose writes
// really suspend, on a selection of its own as the window's.
struct ColumnFixture : ProfileFixture {
    FakeKeyboardCapture keyboard;
    KeyRecordingHub hub{&keyboard, nullptr};
    std::shared_ptr<ScriptableLibraryStore> libraryStore = std::make_shared<ScriptableLibraryStore>();
    GlobalLibraryController library;
    FakeDesktopAppIndex apps;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog catalog{apps};
    std::shared_ptr<FakeIconFileChooser> chooser = std::make_shared<FakeIconFileChooser>();
    DesktopMotionSettings* motion = nullptr;
    // Declared last so that it is destroyed first, while the hub, library, catalog and icons it
    // points to still exist.
    std::unique_ptr<ProfileEditorPane> pane;

    // open() has its own default, so a test of another application passes the ID to both.
    explicit ColumnFixture(std::optional<QString> bundleID = QStringLiteral("org.example.app"))
        : ProfileFixture(std::move(bundleID)) {
        selection.setSelectedItemID(std::nullopt);
        library.setup(libraryStore);
        awaitTask(library.load());
    }

    // A ring "Ring" of three items (slots 0, 1, 4) and an empty list "List".
    void putStandard() {
        Menu ring = menu(10, "Ring");
        ring.items = {item(100, "a", 0), item(101, "b", 1), item(102, "c", 4)};
        Menu list = menu(11, "List");
        list.type = MenuType::list;
        put({appProfile({uuid(10), uuid(11)}, uuid(10))}, {ring, list});
    }

    InspectorServices services() {
        InspectorServices s;
        // An aliasing pointer with no owner: it never deletes the clock, which is a member of the
        // fixture.
        s.clock = std::shared_ptr<AppClock>(std::shared_ptr<AppClock>(), &clock);
        s.menus = &controller;
        s.library = &library;
        s.apps = &apps;
        s.appCatalog = &catalog;
        s.appIcons = &icons;
        s.recording = &hub;
        s.iconFiles = chooser;
        return s;
    }

    void open(std::optional<QString> bundleID = QStringLiteral("org.example.app")) {
        // On a second open() the new pane is built before the old one is destroyed; pointers taken
        // from the old pane then dangle.
        pane = std::make_unique<ProfileEditorPane>(
            ProfileEditorPane::Services{controller, clock, &hub, motion, services()}, std::move(bundleID), selection);
        pane->resize(1100, 640);
        pane->show();
        drainEvents();
    }

    MenuDetailColumn* column() const { return pane->detailColumn(); }
    void select(const QUuid& menuID) {
        pane->model().select(menuID);
        drainEvents();
    }
    void selectItem(std::optional<QUuid> id) {
        selection.setSelectedItemID(id);
        drainEvents();
    }
    void drain() { drainEvents(); }
    // Reads the wrapped store directly and dereferences the result, so the menu must exist and
    // pending edits must be settled first.
    Menu storedMenu(const QUuid& id) { return *awaitTask(store->inner->menu(id)); }

    static void focusIn(QWidget* widget) {
        widget->setFocus();
        // setFocus() delivers no focus event while the window is inactive, so one is sent by hand.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(widget, &in);
    }
    // Only the event is sent; the application's focus widget stays the same.
    static void focusOut(QWidget* widget) {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(widget, &out);
    }
    void shot(const char* name) {
        pane->grab().save(artifactsDir() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
};

} // namespace tessarune::test
