#pragma once

#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace tessarune::live {

// The real program on the test's fresh folders, with an accessibility bus to find its controls by,
// started until it has bound its triggers; what it stores is read back through `menus()`. The steps
// assert: call them through ASSERT_NO_FATAL_FAILURE.
class StartedProgram {
public:
    enum class FirstRun { shown, finished };

    void start(FirstRun firstRun) { start(firstRun, bus.environment()); }
    // The same in `environment`, which must be made from the bus's own.
    void start(FirstRun firstRun, const QProcessEnvironment& environment) {
        if (firstRun == FirstRun::finished) {
            ASSERT_TRUE(UserDefaults::standard().setBool(QStringLiteral("hasFinishedOnboarding"), true));
        }
        ASSERT_TRUE(bus.ready());
        program.emplace(environment);
        ASSERT_TRUE(program->waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program->log());
        if (firstRun == FirstRun::shown) {
            ASSERT_TRUE(program->waitForLog(QStringLiteral("Onboarding window shown"))) << qPrintable(program->log());
        }
    }

    // The store as a first start leaves it, with `profile` and its `menus` added beside the global
    // profile while the program is stopped; start it again with `program.emplace`.
    void stopAfterFirstStartAdding(const Profile& profile, const std::vector<Menu>& menus) {
        ASSERT_NO_FATAL_FAILURE(start(FirstRun::finished));
        ASSERT_TRUE(waitUntil([&] { return !test::awaitTask(this->menus().allProfiles()).empty(); }));
        program->process().terminate();
        ASSERT_TRUE(waitUntil([&] { return !running(); }));
        test::awaitTask(this->menus().addProfilesAndMenus({profile}, menus));
    }

    // Ctrl+comma over the first-run window, once the window manager has given it the keys: Settings,
    // on the global profile's main menu. A press that comes before the program has taken the focus
    // the window manager gave is lost, so the chord is pressed again until another window of the
    // program is active (Ctrl+comma over Settings only raises it).
    void openSettingsWithKeys(OtherClient& input) {
        const std::optional<xcb_window_t> firstRun = waitForOurActiveWindow(input);
        ASSERT_TRUE(firstRun.has_value()) << "the first-run window is active\n"
                                          << qPrintable(input.describe()) << "\n" << qPrintable(log());
        const xcb_keycode_t ctrl = KeyCodeMap::xKeycode(test::macKeys::macCommand).value_or(0),
                            comma = KeyCodeMap::xKeycode(test::macKeys::macComma).value_or(0);
        ASSERT_TRUE(waitUntil([&] {
            input.tap({ctrl, comma});
            return waitUntil([&] {
                const std::optional<xcb_window_t> active = ourActiveWindow(input);
                return active && *active != *firstRun;
            }, 3000);
        })) << "Settings became active\n" << qPrintable(log());
    }

    // Settings opened by a second launch once the store file holds what `stored` looks for: the
    // starter menus are written while the program starts. Done once the window manager has made
    // Settings active, so that keys typed next reach it.
    void openSettingsOnceStored(const std::function<bool(MenuStore&)>& stored) {
        ASSERT_TRUE(waitUntil([&] { return stored(menus()); })) << "the starter menus are stored";
        ASSERT_TRUE(program->launchAgain()) << qPrintable(program->log());
        OtherClient client;
        ASSERT_TRUE(waitForOurActiveWindow(client).has_value())
            << "Settings became active\n" << qPrintable(client.describe()) << "\n" << qPrintable(log());
    }

    // The program's window that the window manager makes active once it is shown; nothing when none
    // is within the ceiling.
    std::optional<xcb_window_t> waitForOurActiveWindow(OtherClient& input) {
        std::optional<xcb_window_t> active;
        waitUntil([&] { return (active = ourActiveWindow(input)).has_value(); }, 60000);
        return active;
    }

    MenuStore& menus() {
        if (!m_menus) {
            m_menus.emplace(MenusController::makeLiveContainer());
        }
        return *m_menus;
    }
    bool running() const { return program && program->running(); }
    QString log() const { return program ? program->log() : QString(); }

    AccessibilityBus bus;
    std::optional<ProgramUnderTest> program;

private:
    // The window the window manager names active, when it is one of the program's.
    std::optional<xcb_window_t> ourActiveWindow(OtherClient& input) {
        const std::optional<xcb_window_t> active = input.activeWindow();
        if (!program || !active || *active == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        const bool ours = input.windowPid(*active) == std::uint32_t(program->process().processId());
        return ours ? active : std::nullopt;
    }

    std::optional<MenuStore> m_menus;
};

// The global profile's default menu, as the store file holds it now.
inline std::optional<Menu> storedMainMenu(MenuStore& store) {
    for (const Profile& profile : test::awaitTask(store.allProfiles())) {
        if (!profile.appBundleID && profile.defaultMenuID) {
            return test::awaitTask(store.menu(*profile.defaultMenuID));
        }
    }
    return std::nullopt;
}

// The action of the item titled `title` in the global profile's default menu, as stored now.
inline std::optional<Action> storedMainMenuAction(MenuStore& store, const QString& title) {
    if (const std::optional<Menu> menu = storedMainMenu(store)) {
        for (const MenuItem& item : menu->items) {
            if (item.title == title) {
                return item.action;
            }
        }
    }
    return std::nullopt;
}

// The program started with its first-run window, then Settings opened by keys on the main menu's
// "コピー" item, and that item's title field focused with its text selected.
inline void focusCopyItemTitle(StartedProgram& started, LiveInput& input) {
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    const QString app = QStringLiteral("Tessarune"), copy = QStringLiteral("コピー"), title = QStringLiteral("text=タイトル");
    ASSERT_TRUE(waitUntil([&] { return storedMainMenuAction(started.menus(), copy).has_value(); }));
    QString output;
    QMap<QString, QRect> found = started.bus.locate(app, {copy}, output);
    ASSERT_EQ(found.size(), 1) << qPrintable(output);
    input.click(found[copy].center());
    found = started.bus.locate(app, {title}, output);
    ASSERT_EQ(found.size(), 1) << qPrintable(output);
    ASSERT_TRUE(focusAndSelectAll(started.bus, input, app, title, found[title].center(), output)) << qPrintable(output);
}

// The library file, as stored now.
inline GlobalLibrary storedLibrary() {
    return test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).load());
}

// Presses the open sheet's "保存", found as a reader finds it, until `stored` holds: a press the
// sheet's window is not yet taking is pressed again, at most twice more. Whether `stored` holds.
inline bool saveSheetUntil(StartedProgram& started, LiveInput& input, const std::function<bool()>& stored) {
    const QString save = QStringLiteral("push button=保存");
    QString output;
    for (int press = 0; press < 3; ++press) {
        const QRect found = started.bus.locate(QStringLiteral("Tessarune"), {save}, output).value(save);
        if (!found.isEmpty()) {
            input.click(found.center());
        }
        if (waitUntil(stored, 10000)) {
            return true;
        }
    }
    return waitUntil(stored);
}

} // namespace tessarune::live
