#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace library_keys_e2e {

// X keycodes of the keys pressed here.
constexpr xcb_keycode_t xReturn = 36, xEscape = 9, xShift = 50, xF10 = 76, xHome = 110, xUp = 111, xEnd = 115,
                        xDown = 116, xRight = 114, xDelete = 119;


QUuid id(int n) { return QUuid(u"00000000-0000-0000-0000-%1"_s.arg(n, 12, 10, QLatin1Char('0'))); }

// The real program over a library file written before it starts; the library pane is driven from the
// keyboard alone once its list has the focus, and what it did is read back from the file.
class LibraryKeysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalLibrary library;
        library.savedActions = {SavedAction(id(1), u"署名"_s, Action::text(u"sig"_s), u"仕事"_s),
                                SavedAction(id(2), u"挨拶"_s, Action::text(u"hello"_s), u"仕事"_s),
                                SavedAction(id(3), u"住所"_s, Action::text(u"address"_s))};
        test::awaitTask(store().save(library));
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
        ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    }
    static GlobalLibraryStore store() { return GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))); }
    GlobalLibrary stored() { return test::awaitTask(store().load()); }
    std::optional<QRect> find(const QString& lookup) {
        const QMap<QString, QRect> found = bus.locate(u"Tessarune"_s, {lookup}, output);
        return found.isEmpty() ? std::nullopt : std::optional(found.first());
    }
    void press(const std::vector<xcb_keycode_t>& keys) {
        for (const xcb_keycode_t k : keys) {
            input.chord({k});
        }
    }
    void saveScreen(const QString& name) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/library-keys-"_s + name + u".png"_s);
    }

    StartedProgram started;
    AccessibilityBus& bus = started.bus;
    std::optional<ProgramUnderTest>& program = started.program;
    LiveInput input;
    QString output;
};

TEST_F(LibraryKeysEndToEnd, SelectActivateDeleteAndMoveToAGroupFromTheKeyboard) {
    const auto library = find(u"list item=ライブラリ 3"_s);
    ASSERT_TRUE(library) << qPrintable(output);
    input.click(library->center());
    // The one pointer press: on the group's header, which gives the list the focus.
    const auto header = find(u"list item=グループ 仕事、2件"_s);
    ASSERT_TRUE(header) << qPrintable(output);
    input.click(header->center());
    ASSERT_TRUE(bus.waitForStates(u"Tessarune"_s, u"list=保存したアクション*"_s, {u"focused"_s}, output)) << qPrintable(output);
    saveScreen(u"focus-ring"_s);

    // Down selects the first action; Delete removes it as its delete button does.
    press({xDown, xDelete});
    ASSERT_TRUE(waitUntil([&] { return stored().savedActions.size() == 2; })) << qPrintable(program->log());
    EXPECT_EQ(stored().savedActions[0].id(), id(2));

    // The row's menu by Shift+F10: 編集, グループへ移動 ▸ 仕事, 未分類.
    press({xHome, xDown});
    const auto popups = [&] { return popupWindowCount(input.client().xcb(), input.client().root()); };
    const int popupsBefore = popups();
    input.chord({xShift, xF10});
    ASSERT_TRUE(waitUntil([&] { return popups() == popupsBefore + 1; })) << "the row's menu opens";
    saveScreen(u"row-menu"_s);
    press({xDown, xDown, xRight});
    ASSERT_TRUE(waitUntil([&] { return popups() == popupsBefore + 2; })) << "its submenu opens";
    saveScreen(u"move-menu"_s);
    press({xDown, xReturn});
    ASSERT_TRUE(waitUntil([&] { return !stored().savedActions[0].group().has_value(); })) << qPrintable(program->log());
    EXPECT_EQ(stored().savedActions.size(), 2u);

    // The list is flat now: 挨拶, 住所. End then Up and Return open the first one's editor, once the
    // menus have let go of the keys (keys the server still gives them go with them).
    ASSERT_TRUE(waitUntil([&] { return popups() == popupsBefore && !input.client().keysGrabbedElsewhere(); }));
    press({xEnd, xUp, xReturn});
    const auto sheet = find(u"dialog=アクションを編集"_s);
    ASSERT_TRUE(sheet) << qPrintable(output);
    saveScreen(u"edit-sheet"_s);
    press({xEscape});
    pump(300); // proves that closing the sheet writes nothing
    EXPECT_EQ(stored().savedActions.size(), 2u) << "closing the sheet wrote nothing";
}

} // namespace library_keys_e2e
