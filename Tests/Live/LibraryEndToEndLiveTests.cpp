#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/LibraryPickers.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QLayout>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace library_e2e {

xcb_keycode_t key(std::uint16_t macKeyCode) { return KeyCodeMap::xKeycode(macKeyCode).value_or(0); }
// Command is the Ctrl key here.
constexpr std::uint16_t macCommand = 55, macOption = 58, macComma = 43, macJ = 38;

QString shot(const QString& name) { return test::artifactsDir() + u"/library-e2e-"_s + name + u".png"_s; }

void saveScreen(const QString& name) { QGuiApplication::primaryScreen()->grabWindow(0).save(shot(name)); }

// The screen rectangle of the shown popup window (override-redirect, as Qt maps popups) `width`
// wide: an open popover. Screen readers do not see popups, so the picker is found here.
std::optional<QRect> popupOfWidth(OtherClient& client, int width) {
    auto* tree = xcb_query_tree_reply(client.xcb(), xcb_query_tree(client.xcb(), client.root()), nullptr);
    if (tree == nullptr) {
        return std::nullopt;
    }
    std::optional<QRect> found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto* attributes = xcb_get_window_attributes_reply(
            client.xcb(), xcb_get_window_attributes(client.xcb(), children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(client.xcb(), xcb_get_geometry(client.xcb(), children[i]), nullptr);
        if (attributes != nullptr && geometry != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            attributes->override_redirect != 0 && geometry->width == width) {
            found = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        }
        free(attributes);
        free(geometry);
    }
    free(tree);
    return found;
}

// Where the first row of a picker's list is in its popover, and the popover's size: the same picker
// with the same entries, laid out here in a popover (never shown) with the program's fonts.
struct PickerLayout {
    QPoint firstRow;
    QSize size;
};
PickerLayout laidOut(QWidget* picker, int width) {
    QWidget anchor;
    auto* frame = new PopoverFrame(picker, width, 0, &anchor);
    frame->reposition();
    // A widget never shown does not lay out its children on a resize: the picker at its final size.
    picker->layout()->invalidate();
    picker->layout()->activate();
    const auto* list = picker->findChild<SavedPickList*>();
    if (list == nullptr) {
        return {};
    }
    return {list->mapTo(frame, QPoint(list->width() / 2, SavedPickList::rowHeight / 2)), frame->size()};
}

// The real program on fresh folders whose library file is written before it starts: saving entries
// through the library pane is covered by its own live tests, and driving it here would only slow
// these down. The picks and the presses are real input.
class LibraryEndToEnd : public ::testing::Test {
protected:
    void startWithLibrary(const GlobalLibrary& library) {
        ASSERT_TRUE(bus.ready());
        GlobalLibraryStore store(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName)));
        test::awaitTask(store.save(library));
        program.emplace(bus.environment());
        ASSERT_TRUE(program->waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program->log());
        ASSERT_TRUE(program->waitForLog(u"Onboarding window shown"_s)) << qPrintable(program->log());
        pump(500);
        input.chord({key(macCommand), key(macComma)}); // Settings, on the global profile's main menu
    }
    // Clicks the named elements one after the other, each once it is on the screen.
    void clickEach(const QStringList& names) {
        for (const QString& name : names) {
            const QMap<QString, QRect> found = bus.locate(u"Tessarune"_s, {name}, output);
            ASSERT_EQ(found.size(), 1) << qPrintable(name) << "\n" << qPrintable(output);
            input.click(found[name].center());
        }
    }
    // Waits until the ring panel is on the screen.
    bool ringShown() {
        return waitUntil([&] { return ringWindowShown(input.client().xcb(), input.client().root()); }, 5000);
    }
    void pointAtTheMiddle() {
        xcb_test_fake_input(input.client().xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.client().root(), 960,
                            540, 0);
        input.client().sync();
    }

    AccessibilityBus bus;
    std::optional<ProgramUnderTest> program;
    LiveInput input;
    QString output;
};

TEST_F(LibraryEndToEnd, ASavedTriggerPickedForAMenuOpensItsRing) {
    const KeyCombo ctrlAltJ(macJ, EventFlags::maskCommand | EventFlags::maskAlternate);
    GlobalLibrary library;
    library.savedTriggers = {SavedTrigger(QUuid::createUuid(), u"左手の開き方"_s, TriggerKind::hotkey(ctrlAltJ),
                                          OperationMode::releaseOrClick)};
    ASSERT_NO_FATAL_FAILURE(startWithLibrary(library));

    ASSERT_NO_FATAL_FAILURE(clickEach({u"開き方を追加"_s}));
    std::optional<QRect> popover;
    ASSERT_TRUE(waitUntil([&] { return (popover = popupOfWidth(input.client(), TriggerLibraryPicker::panelWidth)).has_value(); }));
    saveScreen(u"trigger-picker"_s);
    const PickerLayout picker =
        laidOut(new TriggerLibraryPicker(library.savedTriggers, {}, {}), TriggerLibraryPicker::panelWidth);
    ASSERT_EQ(picker.size, popover->size()) << "laid out as the program lays it out";
    input.click(popover->topLeft() + picker.firstRow);
    // The menu's new trigger row.
    const QString row = u"label="_s + TriggerKind::hotkey(ctrlAltJ).displayLabel();
    ASSERT_EQ(bus.locate(u"Tessarune"_s, {row}, output).size(), 1) << qPrintable(output);
    saveScreen(u"trigger-added"_s);

    pointAtTheMiddle();
    for (const std::uint16_t k : {macCommand, macOption, macJ}) {
        input.client().fakeKey(XCB_KEY_PRESS, key(k));
    }
    const bool shown = ringShown();
    waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    saveScreen(u"trigger-ring"_s);
    for (const std::uint16_t k : {macJ, macOption, macCommand}) {
        input.client().fakeKey(XCB_KEY_RELEASE, key(k));
    }
    EXPECT_TRUE(shown) << qPrintable(program->log());
}

} // namespace library_e2e
