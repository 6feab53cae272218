#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/LongListMenu.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace large_stores_e2e {

constexpr int savedActions = 10'000;

// One global profile whose menu on the ring hotkey is a list of 10,000 items, beside a small default
// menu; and a library of 10,000 saved actions in 50 groups. Written before the program starts.
void writeLargeStores() {
    {
        MenuStore store(MenusController::makeLiveContainer());
        const QUuid profileID = QUuid::createUuid();
        Menu menu = longListMenu(profileID);
        // Settings opens on the small default menu: a reader's walk over 10,000 rows would take minutes.
        Menu small(QUuid::createUuid(), profileID, u"メイン"_s, MenuType::pie);
        const QUuid listID = menu.id(), smallID = small.id();
        test::awaitTask(store.addProfilesAndMenus(
            {Profile(profileID, u"グローバル"_s, std::nullopt, std::nullopt, {smallID, listID}, smallID)},
            {std::move(small), std::move(menu)}));
    }
    GlobalLibrary library;
    for (int n = 0; n < savedActions; ++n) {
        library.savedActions.emplace_back(QUuid::createUuid(), u"アクション %1"_s.arg(n), Action::text(u"定型文 %1"_s.arg(n)),
                                          u"グループ %1"_s.arg(n % 50));
    }
    test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).save(std::move(library)));
}

} // namespace large_stores_e2e

// Stores a user has grown large: the program binds its triggers, the hotkey opens the list of
// 10,000 items, and Settings counts every saved action once the library is read.
TEST(LargeStoresEndToEnd, TheLongListOpensOnItsHotkeyAndSettingsCountsTheWholeLibrary) {
    large_stores_e2e::writeLargeStores();
    StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    EXPECT_TRUE(started.log().contains(u"TriggerRegistry active — menus=2"_s)) << qPrintable(started.log());

    LiveInput input;
    // The ring gives the keys back to the window that was active when it opened: the first-run window
    // once the window manager has activated it, which the chord for Settings below is pressed over.
    ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "the first-run window is active";
    tapRingHotkey(input.client());
    ASSERT_TRUE(waitUntil([&] { return ringWindowShown(input.client().xcb(), input.client().root()); }))
        << qPrintable(started.log());
    const xcb_keycode_t escape = 9;
    input.client().tap({escape});
    ASSERT_TRUE(waitUntil([&] { return !ringWindowShown(input.client().xcb(), input.client().root()); }));

    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    QString output;
    EXPECT_TRUE(waitUntil([&] {
        return !started.bus.locate(u"Tessarune"_s, {u"list item=ライブラリ %1"_s.arg(large_stores_e2e::savedActions)}, output)
                    .isEmpty();
    }, 300000)) << qPrintable(output);
    EXPECT_TRUE(started.running());
}
