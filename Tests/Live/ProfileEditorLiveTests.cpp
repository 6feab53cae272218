/*
 * Runs the profile editor pane inside the test's own process and works it with real X input. The
 * fixture builds the recording hub on one shared X connection, fills the data with a profile of
 * two menus and only then opens a pane on it. Clicks and keys travel through the X server, so the
 * tests wait for exposure, focus or a changed state before they go on. Results are read from the
 * widgets and the controller first, and from the store after settle().
 */
#include "LiveSupport.hpp"

#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/CopyToast.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Features/Settings/ProfileEditor/MenuCreateSheet.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/ProfileEditor/MenuListColumn.hpp"
#include "Features/Settings/ProfileEditor/MenuListView.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11KeyboardCapture.hpp"
#include "ProfileEditor/ProfileEditorFixture.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;
using test::awaitTask;
using test::menu;
using test::uuid;

namespace {

using namespace test::macKeys;

// Takes plain-text drops and keeps what they carried.
class DropTarget final : public QWidget {
public:
    DropTarget() {
        setAcceptDrops(true);
        resize(200, 160);
        setWindowTitle(u"drop target"_s);
    }
    // Grows by one entry for each drop, so a drop delivered twice can be told from a single one.
    QStringList dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // A drag without text is left unaccepted, and Qt then delivers no drop for it here.
        if (event->mimeData()->hasText()) {
            event->acceptProposedAction();
        }
    }
    void dropEvent(QDropEvent* event) override {
        dropped << event->mimeData()->text();
        event->acceptProposedAction();
    }
};

// The order of the members matters: `triggers` is built on `connection`, `keyboard` points to
// `triggers` and `hotkeys` refers to it. They are built from top to bottom and destroyed in
// reverse, so none outlives what it uses.
class ProfileEditorLiveTest : public ::testing::Test {
protected:
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    KeyGrabTable triggers{connection};
    X11KeyboardCapture keyboard{connection, &triggers};
    GrabTableGlobalHotkeys hotkeys{triggers};
    std::unique_ptr<KeyRecordingHub> hub;
    test::ProfileFixture data;
    QWidget window;
    ProfileEditorPane* pane = nullptr;
    LiveInput input;

    void SetUp() override {
        ASSERT_TRUE(connection->isAvailable());
        // The ring's hotkey gets an action that does nothing: the tests look only at whether it is
        // enabled. It is set up before the hub receives the hotkeys.
        RingHotkeySetup::configure(hotkeys, [] {});
        hub = std::make_unique<KeyRecordingHub>(&keyboard, &hotkeys);
        data.put({data.appProfile({uuid(10), uuid(11)}, uuid(10))}, {menu(10, "Main"), menu(11, "Tools")});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Needs the data put in above and the layout already set on the window, since openPane
        // adds the pane to window.layout().
        openPane(u"org.example.app"_s);
        window.resize(760, 560);
        window.move(40, 40);
        window.show();
        ASSERT_TRUE(waitExposed(window));
    }
    void TearDown() override {
        // The pane goes before the hub, to which it was given a plain pointer. Deleting it also
        // takes it out of the window's children, so the window won't delete it a second time.
        delete pane;
        hub.reset();
    }
    // Overwrites `pane` without deleting the old one, so a test that swaps panes deletes the first
    // itself. The controller and the selection come from the fixture and are shared by successive
    // panes.
    void openPane(std::optional<QString> bundleID) {
        pane = new ProfileEditorPane(
            {data.controller, data.clock, hub.get(), nullptr, {}}, std::move(bundleID),
            data.selection,
            &window);
        window.layout()->addWidget(pane);
    }
    void shoot(QWidget& widget, const char* name) {
        EXPECT_TRUE(screenshotTo(widget, test::artifactsDir() + u"/profile-editor-live-"_s + QString::fromLatin1(name) +
                                             u".png"_s));
    }
    void type(const QString& letters) {
        for (const QChar c : letters) {
            // Only these letters can be typed: at() throws std::out_of_range for any other, so a
            // new word may need new entries.
            const std::map<QChar, std::uint16_t> codes{{u'l', macL}, {u'i', macI}, {u'v', macV}, {u'e', macE}, {u'a', macA}, {u'b', macB}};
            input.chord({key(codes.at(c))});
        }
    }
};

} // namespace

// The steps build on one another and each uses a different row: the menu created first is the one
// copied, menu 11 is deleted and menu 10 is dragged.
TEST_F(ProfileEditorLiveTest, CreateAMenuWithARecordedCtrlAltMThenCopyHoverDeleteAndDrag) {
    shoot(window, "pane");
    input.click(pane->column().findChild<AddPill*>());
    ASSERT_TRUE(waitUntil([&] { return pane->sheet() != nullptr && pane->sheet()->isVisible(); }));
    MenuCreateSheet* sheet = pane->sheet();
    ASSERT_TRUE(waitExposed(*sheet));
    input.click(sheet->nameField());
    ASSERT_TRUE(waitUntil([&] { return sheet->nameField()->hasFocus(); }));
    type(u"live"_s);
    EXPECT_EQ(sheet->nameField()->text(), u"live"_s);
    shoot(*sheet, "sheet-none");

    input.click(sheet->recordButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->recorder() != nullptr && sheet->recorder()->isVisible(); }));
    // The sheet takes the recorder's height before the face is where a click finds it: one click,
    // as a second would stop the recording again.
    QWidget* face = sheet->recorder()->face();
    ASSERT_TRUE(waitUntil([&] { return face->isVisible() && !face->visibleRegion().isEmpty(); }));
    stillScreen(sheet->frameGeometry());
    input.click(face);
    ASSERT_TRUE(waitUntil([&] { return sheet->recorder()->session().isRecording(); }));
    // Checked while the recorder is running, since the ring's own hotkey has to be off for just
    // that time.
    EXPECT_FALSE(hotkeys.isEnabled(RingHotkeySetup::toggleLurelRing()));
    shoot(*sheet, "sheet-recording");
    input.chord({key(macCommand), key(macOption), key(macM)});
    ASSERT_TRUE(waitUntil([&] { return sheet->triggerStep() == MenuCreateSheet::TriggerStep::recorded; }));
    EXPECT_EQ(sheet->recordedKind(),
              TriggerKind::hotkey(KeyCombo(macM, EventFlags::maskCommand | EventFlags::maskAlternate)));
    shoot(*sheet, "sheet-recorded");
    input.click(sheet->createButton());
    // `sheet`, its fields and `face` must not be used after this point.
    ASSERT_TRUE(waitUntil([&] { return pane->sheet() == nullptr; }));
    // The window manager hands the keys back to the sheet's owner once it has taken the sheet away.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); })) << "the sheet's owner is active again";
    // The trigger is the last of the three changes that add a menu.
    ASSERT_TRUE(waitUntil([&] {
        // The new menu is the selected one once the sheet has gone, which is how the test learns
        // its id.
        const std::optional<Menu> menu = data.controller.menu(*data.selection.selectedMenuID());
        return menu && !menu->triggers.empty();
    }, 60000));
    data.settle();
    const QUuid created = *data.selection.selectedMenuID();
    const auto stored = awaitTask(data.store->inner->menu(created));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, u"live"_s);
    ASSERT_EQ(stored->triggers.size(), 1u);
    // The new menu is appended, so the two older ones keep their places.
    EXPECT_EQ(data.stored().menuIDs, (std::vector<QUuid>{uuid(10), uuid(11), created}));

    // Ctrl+C on the list: the shown menu into the pane's clipboard, with the toast.
    MenuListColumn& column = pane->column();
    MenuListView& list = column.listView();
    const auto rowCentre = [&](const QUuid& id) {
        // rowFrame is in the viewport's coordinates, while the pointer calls need screen
        // positions. The row is looked up by id at each call, because a deletion can shift the
        // rows below it.
        return list.viewport()->mapToGlobal(list.rowFrame(column.rowIndex(id)).center());
    };
    input.click(list.viewport(), list.rowFrame(column.rowIndex(created)).center());
    ASSERT_TRUE(waitUntil([&] { return column.list()->hasFocus(); }));
    input.chord({key(macCommand), key(macC)});
    ASSERT_TRUE(waitUntil([&] { return pane->model().clipboard().has_value(); }));
    EXPECT_EQ(*pane->model().clipboard()->menuID(), created);
    // Waits until the toast has almost fully appeared, so that the screenshot doesn't catch it
    // half faded in.
    ASSERT_TRUE(waitUntil([&] { return pane->toast().presence() > 0.99; }));
    shoot(window, "toast");

    // Hover a row and delete it.
    input.warpPointer(rowCentre(uuid(11)));
    // The delete control shows only once the hover has been noticed, so the click has to wait for
    // it.
    ASSERT_TRUE(waitUntil([&] { return list.showsDelete(column.rowIndex(uuid(11))); }));
    input.click(list.viewport(), list.deleteControl(column.rowIndex(uuid(11))).center());
    ASSERT_TRUE(waitUntil([&] { return !data.controller.menu(uuid(11)); }, 60000));
    data.settle();
    EXPECT_FALSE(awaitTask(data.store->inner->menu(uuid(11))).has_value());

    // Drag a row onto a drop target: plain text "menu:" and the upper-case id.
    DropTarget target;
    // Placed to the right of the window's frame, so that it covers neither the row the drag starts
    // from nor the way out of the list.
    target.move(window.frameGeometry().right() + 20, 80);
    target.show();
    ASSERT_TRUE(waitExposed(target));
    const QPoint from = rowCentre(uuid(10));
    const QPoint to = target.mapToGlobal(target.rect().center());
    EXPECT_TRUE(dragByHand(input.client(), from, to));
    ASSERT_TRUE(waitUntil([&] { return !target.dropped.isEmpty(); })) << "no drop arrived";
    // Compared with a list of one entry, so a second drop would fail as well.
    EXPECT_EQ(target.dropped, QStringList{MenuDragPayload::menu(uuid(10))});
    // Spelled out so that a change in the payload's format shows even if the helper changes with
    // it. uuid(10) puts its digits into the last group as they stand: 10 ends in 0010, not in
    // 000a.
    EXPECT_EQ(target.dropped.front(), u"menu:00000000-0000-0000-0000-000000000010"_s);
}

// No Enter is sent and no other field is clicked, so the text is still being edited when its pane
// is taken away.
TEST_F(ProfileEditorLiveTest, ALabelBeingTypedIsStoredWhenAnotherProfileIsShown) {
    QLineEdit* field = pane->column().coreLabelField();
    input.click(field);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    type(u"ab"_s);
    EXPECT_EQ(field->text(), u"ab"_s);
    // Another profile: the window replaces the pane as the Settings window does.
    pane->hide();
    // The label has to be handed over by the time this returns: the field is destroyed with the
    // pane, and `field` must not be used afterwards.
    delete pane;
    pane = nullptr;
    openPane(std::nullopt);
    data.settle();
    // data.stored() is the profile from SetUp, so the label went to the profile it was typed in
    // and not to the one now shown.
    EXPECT_EQ(data.stored().coreLabel, u"ab"_s);
    EXPECT_FALSE(pane->model().clipboard().has_value()) << "a new pane starts with an empty clipboard";
}
