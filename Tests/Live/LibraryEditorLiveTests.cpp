/*
 * Drives the library pane inside the test process with real pointer and keyboard input, then reads
 * the library file back to see what was saved. LiveLibrary builds the pane over a file of its own
 * and gives it the services its choosers need. The test opens the saved-action sheet from that
 * pane and takes one action through name, kind, device and icon to the save button. Input comes
 * back through the X server and the event loop, so a step waits for the widgets to show its effect
 * before the next one acts on it.
 */
#include "LiveMenuChoice.hpp"
#include "LiveSupport.hpp"

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Library/LibraryIconRow.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace library_editor_live_tests {

// The test depends on this list's order and length: it waits for two options and clicks row 0.
// Only the first entry has an address, so finding that address in the sheet's state proves which
// row was picked.
QCoro::Task<std::vector<SelectableDevice>> pairedDevices() {
    co_return std::vector<SelectableDevice>{
        {QStringLiteral("Headphones"), QStringLiteral("AA:BB:CC:DD:EE:FF"), true, true},
        {QStringLiteral("Built-in Speakers"), std::nullopt, true, false},
    };
}

QString shot(const char* name) {
    return test::artifactsDir() + QStringLiteral("/library-editor-live-") + QString::fromLatin1(name) + QStringLiteral(".png");
}

// The library pane in a window over a real library file, with a fixed device list, the real
// application catalog and the real icon file dialog.
struct LiveLibrary {
    // The controller's store and the one in stored() are separate objects that meet only in this
    // file.
    QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/library-editor-live/") + GlobalLibraryStore::fileName;
    GlobalLibraryController controller;
    std::unique_ptr<XdgDesktopAppIndex> apps = std::make_unique<XdgDesktopAppIndex>();
    // Members are built in declaration order, so the cache has to stand before the loader made
    // from it, and the application index before the catalog.
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog catalog{*apps};
    // Declared after the objects the pane works with, so it is destroyed before them and takes the
    // pane, its child, along.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    LibraryPane* pane = nullptr;

    LiveLibrary() {
        // A file left by an earlier run would add to the count of saved actions, which the test
        // expects to reach exactly 1. With no file there, the removal just fails and nothing is
        // lost.
        QFile::remove(path);
        controller.setup(std::make_shared<GlobalLibraryStore>(path));
        test::awaitTask(controller.load());
        ChooserServices services;
        services.devices = [] { return pairedDevices(); };
        services.iconFiles = std::make_shared<DialogIconFileChooser>();
        // These are plain pointers to members of this struct, so the struct has to outlive the
        // pane.
        services.appCatalog = &catalog;
        services.appIcons = &icons;
        services.apps = apps.get();
        pane = new LibraryPane(controller, nullptr, std::move(services), window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        window->resize(860, 720);
        window->move(40, 40);
        window->show();
    }
    // Opens a new store on each call, so the answer comes from what has been written and not from
    // the controller's state.
    GlobalLibrary stored() const { return test::awaitTask(GlobalLibraryStore(path).load()); }
};

} // namespace library_editor_live_tests

using namespace library_editor_live_tests;

TEST(LibraryEditorLiveTest, ABluetoothDeviceActionWithAnImportedIconIsSavedByClicks) {
    LiveLibrary live;
    ASSERT_TRUE(waitExposed(*live.window));
    LiveInput input;

    input.click(live.pane->actionSection()->addRow());
    SavedActionEditor* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The cast gives null while no modal widget is up or another kind is, so the wait goes on
        // until the sheet itself is there.
        editor = qobject_cast<SavedActionEditor*>(QApplication::activeModalWidget());
        return editor && editor->isVisible();
    }));
    // Typed keys go to the window the window manager has activated: wait until the sheet has them.
    input.click(editor->nameField());
    ASSERT_TRUE(waitUntil([&] { return editor->isActiveWindow() && editor->nameField()->hasFocus(); }));
    // This call blocks until xdotool has ended. The typed keys are handled only in the wait that
    // follows, which runs until the whole name is in the field.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                  QStringLiteral("Headphones on")});
    ASSERT_TRUE(waitUntil([&] { return editor->nameField()->text() == QStringLiteral("Headphones on"); }));
    EXPECT_TRUE(screenshotTo(*editor, shot("new")));

    // The device kind, then the device picked from the chooser's list.
    ASSERT_NO_FATAL_FAILURE(chooseKind(input, editor->kindPicker(), Action::Kind::deviceControl));
    DeviceChooserDropdown* devices = editor->deviceChooser();
    ASSERT_TRUE(waitUntil([&] { return devices->isVisible(); }));
    input.click(devices->face());
    // The list is tested for null first, as it may not exist until the click has opened it.
    ASSERT_TRUE(waitUntil([&] { return devices->list() && devices->list()->options().size() == 2; }));
    EXPECT_TRUE(screenshotTo(*devices->popover(), shot("device-list")));
    // The row's rectangle is relative to the viewport, so the viewport is the widget to click in.
    input.click(devices->list()->viewport(), devices->list()->rowRect(0).center());
    ASSERT_TRUE(waitUntil([&] { return editor->state().deviceBTAddress == QStringLiteral("AA:BB:CC:DD:EE:FF"); }));
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    // An SVG imported through the real file dialog: its path typed, Return.
    const QString svgPath = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/library-probe.svg");
    {
        // The inner scope closes the file, which writes out its buffer before the dialog is asked
        // to open it.
        QFile file(svgPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><circle cx=\"4\" cy=\"4\" r=\"4\"/></svg>");
    }
    input.click(editor->iconRow()->mainButton());
    ASSERT_TRUE(waitUntil([&] { return editor->iconPopover() && editor->iconPopover()->isVisible(); }));
    auto* picker = editor->iconPopover()->findChild<IconPickerView*>();
    ASSERT_TRUE(picker);
    input.click(picker->tabButton(IconPickerView::Tab::custom));
    ASSERT_TRUE(waitUntil([&] { return picker->importSVGButton() && picker->importSVGButton()->isVisible(); }));
    input.click(picker->importSVGButton());
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Searched by object name among all the sheet's descendants; it is null until the import
        // button has opened the dialog.
        dialog = editor->findChild<QFileDialog*>(QStringLiteral("settings.iconImport.dialog"));
        return dialog && dialog->isVisible();
    }));
    // The path is typed into the dialog's file name field.
    ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow() && qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), svgPath});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    // The icon is empty until the import is done, so it is tested before its kind is read.
    ASSERT_TRUE(waitUntil([&] { return editor->state().icon && editor->state().icon->kind() == LurelIcon::Kind::svg; }));
    EXPECT_EQ(editor->iconRow()->caption(), QStringLiteral("アイコンを変更…"));
    EXPECT_TRUE(screenshotTo(*editor, shot("device-with-icon")));

    input.click(editor->saveButton());
    ASSERT_TRUE(waitUntil([&] { return live.stored().savedActions.size() == 1; }));
    // Copied by value: stored() returns a temporary, and a reference to its first element would
    // dangle after this line.
    const SavedAction saved = live.stored().savedActions.front();
    EXPECT_EQ(saved.name(), QStringLiteral("Headphones on"));
    // The test never chooses an operation, so connectAndRouteOutput is what the sheet gives a
    // device action by itself.
    EXPECT_EQ(saved.value(), Action::deviceControl({QStringLiteral("Headphones"), QStringLiteral("AA:BB:CC:DD:EE:FF"),
                                                    DeviceOp::connectAndRouteOutput}));
    ASSERT_TRUE(saved.icon());
    EXPECT_EQ(saved.icon()->kind(), LurelIcon::Kind::svg);
    EXPECT_TRUE(screenshotTo(*live.window, shot("pane")));
}
