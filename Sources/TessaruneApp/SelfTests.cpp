/*
 * Runs the unattended checks chosen on the command line and turns each into an exit status. The
 * arguments are parsed into a choice, and run() hands it to one of three coroutines. The keystroke
 * test starts a text editor, sends it a key combination and watches its window count; seeding
 * saves a fixed list of items to the global board; the ring test shows sample items for a few
 * seconds. The result line is both the report and, for the keystroke test, the source of the
 * status, so its result= words must stay in step with keystrokeStatus.
 */
#include "TessaruneApp/SelfTests.hpp"

#include "Data/Models/Board.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/MenuMigration.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Views/LurelRingDebug.hpp"
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/WindowSystem.hpp"
#include "TessaruneApp/MenusStartup.hpp"
#include "TessaruneApp/RingRuntime.hpp"
#include "Utilities/AppClock.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <qcoro/qcorofuture.h>

namespace tessarune {

namespace {

// Each mask is a single, separate bit, so they combine with a bitwise or: shift with command gives
// 0x20000 | 0x100000 = 0x120000.
constexpr uint64_t commandMask = 0x100000;
constexpr uint64_t shiftMask = 0x20000;
constexpr uint64_t controlMask = 0x40000;

const QString linePrefix = QStringLiteral("SELFTEST keystroke=cmdN target=TextEdit");

// Titles are read as UTF-8 because some are Japanese; the symbol names are plain ASCII, so Latin-1
// is enough. Each call makes a new id, so two items built from the same values still differ.
MenuItem sampleItem(const char* title, const char* symbol, Action action, int64_t order) {
    return MenuItem(QUuid::createUuid(), QString::fromUtf8(title), QString::fromLatin1(symbol), std::move(action), order);
}

Action keys(uint16_t keyCode, uint64_t modifiers) {
    return Action::keystroke(KeyCombo(keyCode, modifiers));
}

// Swallowing the exception keeps the polling loops going: an interrupted wait shortens one attempt
// but does not end the test.
QCoro::Task<> pause(AppClock& clock, double seconds) {
    try {
        auto sleeping = clock.sleep(seconds);
        co_await sleeping;
    } catch (...) {
        // A wait ended early counts as waited.
    }
}

} // namespace

const QString SelfTests::textEditorBundleID = QStringLiteral("com.apple.TextEdit");

std::optional<SelfTestChoice> SelfTestChoice::parse(const QStringList& arguments) {
    SelfTestChoice choice;
    // The ring options count only together with the ring switch: --sparse alone gives no choice at
    // all, while --self-test-ring --sparse --empty gives the empty ring.
    if (arguments.contains(QStringLiteral("--self-test-keystroke"))) {
        choice.kind = Kind::keystroke;
    } else if (arguments.contains(QStringLiteral("--seed-default-board"))) {
        choice.kind = Kind::seedDefaultBoard;
    } else if (arguments.contains(QStringLiteral("--self-test-ring"))) {
        choice.kind = Kind::ring;
        if (arguments.contains(QStringLiteral("--empty"))) {
            choice.ringItems = RingItems::empty;
        } else if (arguments.contains(QStringLiteral("--sparse"))) {
            choice.ringItems = RingItems::sparse;
        } else if (arguments.contains(QStringLiteral("--default-seed"))) {
            choice.ringItems = RingItems::defaultSeed;
        }
    } else {
        // No self-test was asked for, and the start-up sequence goes on with the normal launch.
        return std::nullopt;
    }
    return choice;
}

SelfTests::SelfTests(Environment environment)
    : m_environment(std::move(environment)) {}

QCoro::Task<int> SelfTests::run(SelfTestChoice choice) {
    switch (choice.kind) {
    case SelfTestChoice::Kind::keystroke: {
        auto performing = performKeystrokeSelfTest();
        const QString line = co_await performing;
        report(line);
        co_return keystrokeStatus(line);
    }
    case SelfTestChoice::Kind::seedDefaultBoard: {
        auto seeding = seedDefaultBoard();
        const std::pair<QString, int> result = co_await seeding;
        // The line has already been written by seedDefaultBoard, so only the status is passed on;
        // reporting it here would print it twice.
        co_return result.second;
    }
    case SelfTestChoice::Kind::ring: {
        auto showing = ringSelfTest(choice.ringItems);
        const int status = co_await showing;
        co_return status;
    }
    }
    // Reached only by a kind outside the enumeration, since each case above returns.
    co_return 1;
}

void SelfTests::report(const QString& line) {
    if (m_environment.writeLine) {
        m_environment.writeLine(line);
    }
    AppLog::app().info(line);
}

int SelfTests::keystrokeStatus(const QString& line) {
    // The status is read from the text of the line: one ending in "result=BLOCKED
    // reason=secure_input" gives 2, and a line with neither marker gives 1, as for a failure.
    // Changing the wording of a result therefore changes the exit status.
    if (line.contains(QStringLiteral("result=PASS"))) {
        return 0;
    }
    if (line.contains(QStringLiteral("result=BLOCKED"))) {
        return 2;
    }
    return 1;
}

int SelfTests::windowCount(WindowSystem& windows, int32_t pid) {
    int count = 0;
    for (const WindowInfo& window : windows.clientWindows()) {
        // A window that does not tell its process is left out of the count.
        if (window.pid && *window.pid == pid) {
            ++count;
        }
    }
    return count;
}

QCoro::Task<QString> SelfTests::performKeystrokeSelfTest() {
    // A reference into this object, used across the suspensions below: the SelfTests object has to
    // outlive the running coroutine.
    Environment& env = m_environment;
    // The test starts with the program: the desktop entries may still be being read, and an editor
    // not found in them yet would be reported as missing.
    QFuture<void> loaded = env.apps.loaded();
    if (!loaded.isFinished()) {
        co_await loaded;
    }
    const std::optional<QString> editor = MenusStartup::installedAppID(textEditorBundleID, env.apps);
    if (!editor) {
        AppLog::app().warning(QStringLiteral("The keystroke self-test found no text editor installed"));
    } else {
        try {
            // The launch goes through the same executor as the keystroke, with no captured target,
            // since there is no editor process to aim at yet.
            auto launching = env.execute(Action::appLaunch(*editor), std::nullopt);
            co_await launching;
        } catch (const std::exception& error) {
            // A failed launch shows as the editor not coming to the front; the log says why.
            AppLog::app().warning(QStringLiteral("The keystroke self-test could not start the text editor: %1")
                                      .arg(QString::fromUtf8(error.what())));
        } catch (...) {
            AppLog::app().warning(QStringLiteral("The keystroke self-test could not start the text editor"));
        }
    }

    int32_t pid = 0;
    // Up to 60 tries with 0.05 s between them, about three seconds for the editor to come to the
    // front. With no editor found the loop runs to its end, and the test answers with the same
    // BLOCKED line.
    for (int attempt = 0; attempt < 60; ++attempt) {
        if (editor) {
            if (const std::optional<WindowInfo> active = env.windows.activeWindow()) {
                // A process id is required as well as the matching application, because both the
                // keystroke's target and the window counts depend on it.
                if (env.apps.appKeyOf(*active) == editor && active->pid) {
                    pid = *active->pid;
                    break;
                }
            }
        }
        auto waiting = pause(env.clock, 0.05);
        co_await waiting;
    }
    if (pid == 0) {
        co_return QStringLiteral("SELFTEST keystroke=cmdN target=TextEdit result=BLOCKED reason=textedit_not_frontmost");
    }

    // Counted before the key is sent, as the later counts are judged against it; the editor may
    // have opened a window of its own at launch.
    const int before = windowCount(env.windows, pid);
    std::exception_ptr failure;
    try {
        // The editor is present here: the process id is set only after a match with it, and zero
        // has already returned.
        auto executing = env.execute(keys(45, commandMask), CapturedTarget{pid, *editor});
        co_await executing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The line carries no windows_after, since the windows are not counted again once sending
        // has failed.
        const QString withBefore = linePrefix + QStringLiteral(" windows_before=%1").arg(before);
        try {
            std::rethrow_exception(failure);
        } catch (const ActionExecutorError& error) {
            // These two kinds mean that the system kept the key from being sent, so they are
            // reported as BLOCKED with status 2. Other errors are FAIL with status 1.
            if (error.kind() == ActionExecutorError::Kind::accessibilityDenied) {
                co_return withBefore + QStringLiteral(" result=BLOCKED reason=postevent_denied");
            }
            if (error.kind() == ActionExecutorError::Kind::secureInputActive) {
                co_return withBefore + QStringLiteral(" result=BLOCKED reason=secure_input");
            }
            co_return withBefore + QStringLiteral(" result=FAIL reason=") + QString::fromUtf8(error.what());
        } catch (const std::exception& error) {
            co_return withBefore + QStringLiteral(" result=FAIL reason=") + QString::fromUtf8(error.what());
        } catch (...) {
            co_return withBefore + QStringLiteral(" result=FAIL reason=unknown");
        }
    }

    int after = before;
    // Up to 20 tries, each waiting 0.05 s before it counts, about one second in all. With one
    // window before and two at the third count, the test passes after roughly 0.15 s.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto waiting = pause(env.clock, 0.05);
        co_await waiting;
        after = windowCount(env.windows, pid);
        if (after > before) {
            co_return linePrefix + QStringLiteral(" windows_before=%1 windows_after=%2 result=PASS").arg(before).arg(after);
        }
    }
    co_return linePrefix + QStringLiteral(" windows_before=%1 windows_after=%2 result=FAIL reason=keystroke_did_not_open_window")
                               .arg(before)
                               .arg(after);
}

QCoro::Task<std::pair<QString, int>> SelfTests::seedDefaultBoard() {
    Environment& env = m_environment;
    // Without an open store nothing is loaded or saved, and the line is written directly, because
    // the log gets its own error text instead of the result line.
    if (!env.boardsAvailable) {
        if (env.writeLine) {
            env.writeLine(QStringLiteral("SEED result=FAIL reason=store_unavailable"));
        }
        AppLog::app().error(QStringLiteral("SEED failed — board store container unavailable"));
        co_return std::pair{QStringLiteral("SEED result=FAIL reason=store_unavailable"), 1};
    }
    BoardsController& boards = env.boards;
    // The boards are loaded first, so that the count before the save reflects what was stored.
    auto loading = boards.loadBoards({});
    co_await loading;
    const qsizetype before = qsizetype(boards.globalBoard().items.size());
    auto saving = boards.saveGlobalItems(starterItems());
    co_await saving;
    QString line;
    int status = 0;
    // A failed write is found by asking the controller after the save has ended; the error's text
    // becomes the reason in the line.
    if (const std::optional<QString> error = boards.lastWriteError()) {
        line = QStringLiteral("SEED result=FAIL reason=%1 before=%2").arg(*error).arg(before);
        status = 1;
    } else {
        QStringList titles;
        // The titles and the count come from the controller's board after the save, not from the
        // starter list, so the line shows what the controller now holds.
        for (const MenuItem& item : boards.globalBoard().items) {
            titles.append(item.title);
        }
        line = QStringLiteral("SEED result=OK before=%1 after=%2 titles=[%3]")
                   .arg(before)
                   .arg(boards.globalBoard().items.size())
                   .arg(titles.join(QLatin1Char(',')));
    }
    report(line);
    co_return std::pair{line, status};
}

QCoro::Task<int> SelfTests::ringSelfTest(SelfTestChoice::RingItems items) {
    Environment& env = m_environment;
    if (env.centrePointer) {
        env.centrePointer();
    }
    std::vector<MenuItem> shown = ringItems(items);
    // The marker is a static shared by the whole process, set before the ring is shown. The empty
    // ring has no item to hover, so the marker is left as it was.
    if (const std::optional<int> hovered = hoverOrder(items)) {
        LurelRingDebug::forceHoverOrder = hovered;
    }
    auto settling = pause(env.clock, 0.15);
    co_await settling;
    env.runtime.show(std::move(shown), QStringLiteral("Global"), 200, sampleAppearance());
    // Holds the coroutine for five seconds after the ring is shown, so the exit status does not
    // come back at once.
    auto showing = pause(env.clock, 5.0);
    co_await showing;
    // Zero says that the steps ran through; what was drawn is not checked here.
    co_return 0;
}

// Built on the first call and kept, so the random ids stay the same for the life of the process
// but differ between runs. The orders run from 0 to 10 without gaps.
const std::vector<MenuItem>& SelfTests::starterItems() {
    static const std::vector<MenuItem> items{
        sampleItem("Arc", "globe", Action::appLaunch(QStringLiteral("company.thebrowser.Browser")), 0),
        sampleItem("Cursor", "chevron.left.forwardslash.chevron.right",
                   Action::appLaunch(QStringLiteral("com.todesktop.230313mzl4w4u92")), 1),
        sampleItem("Obsidian", "diamond.fill", Action::appLaunch(QStringLiteral("md.obsidian")), 2),
        sampleItem("Writer", "square.and.pencil", Action::appLaunch(QStringLiteral("libreoffice-writer")), 3),
        sampleItem("Builder", "hammer.fill", Action::appLaunch(QStringLiteral("org.gnome.Builder")), 4),
        sampleItem("Spotify", "music.note", Action::appLaunch(QStringLiteral("com.spotify.client")), 5),
        sampleItem("Discord", "bubble.left.and.bubble.right.fill", Action::appLaunch(QStringLiteral("com.hnc.Discord")), 6),
        sampleItem("ファイル", "folder.fill", Action::appLaunch(QStringLiteral("com.apple.finder")), 7),
        sampleItem("Today", "sun.max.fill", Action::urlOpen(QStringLiteral("https://calendar.google.com/calendar/r/day")), 8),
        sampleItem("Tasks", "checklist", Action::urlOpen(QStringLiteral("https://tasks.google.com/")), 9),
        sampleItem("新規", "doc.badge.plus", keys(45, commandMask), 10),
    };
    return items;
}

// The order values matter beyond sorting: ringItems picks its sparse set by them, and hoverOrder
// names one of them. Renumbering the items means checking both.
const std::vector<MenuItem>& SelfTests::sampleItems() {
    static const std::vector<MenuItem> items{
        sampleItem("スクショ", "camera.viewfinder", keys(20, shiftMask | commandMask), 0),
        sampleItem("クリップ履歴", "doc.on.clipboard", keys(9, shiftMask | commandMask), 1),
        sampleItem("Writer", "square.and.pencil", Action::appLaunch(QStringLiteral("libreoffice-writer")), 2),
        sampleItem("Ctrl+K", "keyboard", keys(40, commandMask), 3),
        sampleItem("集中モード", "moon.fill",
                   Action::urlOpen(QStringLiteral("x-apple.systempreferences:com.apple.preference.notifications")), 4),
        sampleItem("ターミナル", "terminal", Action::appLaunch(QStringLiteral("com.apple.Terminal")), 5),
        sampleItem("署名", "signature", Action::text(QStringLiteral("Haruka")), 6),
        sampleItem("範囲スクショ", "viewfinder.rectangular", keys(21, shiftMask | commandMask), 7),
        sampleItem("WS1", "1.square", keys(18, controlMask), 8),
        sampleItem("スリープ", "power", Action::urlOpen(QStringLiteral("x-apple.systempreferences:")), 9),
        sampleItem("ミュート", "speaker.slash.fill", keys(109, 0), 10),
        sampleItem("検索", "magnifyingglass", keys(49, commandMask), 11),
    };
    return items;
}

std::vector<MenuItem> SelfTests::defaultSeedMainMenuItems() {
    // The seed is made in memory by the same function that builds a default profile, so this
    // option shows seeded items rather than the user's stored menus.
    const MenusController::SeedResult seed =
        MenusController::makeDefaultProfile(MenuMigration::defaultGlobalMainMenuTriggers(std::nullopt));
    for (const Menu& menu : seed.menus) {
        if (seed.profile.defaultMenuID && menu.id() == *seed.profile.defaultMenuID) {
            return menu.items;
        }
    }
    // Fallback for a profile with no default menu id, or with one that matches none of its menus.
    // If the name is not found either, the ring gets no items.
    for (const Menu& menu : seed.menus) {
        if (menu.name == QStringLiteral("Main Menu")) {
            return menu.items;
        }
    }
    return {};
}

RingAppearance SelfTests::sampleAppearance() {
    return RingAppearance(RingAppearance::Fields{});
}

std::optional<int> SelfTests::hoverOrder(SelfTestChoice::RingItems items) {
    switch (items) {
    case SelfTestChoice::RingItems::empty:
        return std::nullopt;
    case SelfTestChoice::RingItems::sparse:
        // The sparse set has no item of order 2, so the first one, order 0, is marked instead.
        return 0;
    case SelfTestChoice::RingItems::defaultSeed:
    case SelfTestChoice::RingItems::sample:
        return 2;
    }
    return std::nullopt;
}

std::vector<MenuItem> SelfTests::ringItems(SelfTestChoice::RingItems items) {
    switch (items) {
    case SelfTestChoice::RingItems::empty:
        return {};
    case SelfTestChoice::RingItems::sparse: {
        std::vector<MenuItem> sparse;
        for (const MenuItem& item : sampleItems()) {
            // Keeps four of the twelve samples with their original orders 0, 3, 6 and 9. They are
            // not renumbered, so the gaps between them stay for the ring to lay out.
            if (item.order == 0 || item.order == 3 || item.order == 6 || item.order == 9) {
                sparse.push_back(item);
            }
        }
        return sparse;
    }
    case SelfTestChoice::RingItems::defaultSeed:
        return defaultSeedMainMenuItems();
    case SelfTestChoice::RingItems::sample:
        return sampleItems();
    }
    return {};
}

} // namespace tessarune
