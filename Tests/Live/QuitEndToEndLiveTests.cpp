#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <utility>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace quit_e2e {

enum class Way { ctrlQ, sigterm, sighup };

using live::key;

// Settings open on the new-menu sheet, its name field focused; then the program is asked to quit
// `way` and must end by itself, its stores closed, within the ceiling of a condition wait.
void quitWithASheetOpen(Way way) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::shown));
    live::ProgramUnderTest& program = *started.program;
    live::OtherClient input;
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input));
    QString output;
    const QString app = u"Tessarune"_s;
    ASSERT_EQ(started.bus.press(app, u"メニューを追加"_s, {}, output), 0) << qPrintable(output);
    ASSERT_TRUE(started.bus.waitForStates(app, u"text=名前"_s, {u"focused"_s}, output))
        << "the sheet's name field has the keys\n" << qPrintable(output);

    const qsizetype mark = program.logMark();
    if (way == Way::ctrlQ) {
        const xcb_keycode_t ctrl = key(55), q = key(12);
        input.tap({ctrl, q});
        ASSERT_TRUE(program.waitForLogSince(mark, u"Quit from a window (Ctrl+Q)"_s)) << qPrintable(program.log());
    } else if (way == Way::sigterm) {
        program.process().terminate();
        ASSERT_TRUE(program.waitForLogSince(mark, u"Ending on signal 15"_s)) << qPrintable(program.log());
    } else {
        ::kill(pid_t(program.process().processId()), SIGHUP);
        ASSERT_TRUE(program.waitForLogSince(mark, u"Ending on signal 1"_s)) << qPrintable(program.log());
    }
    ASSERT_TRUE(program.waitForExit())
        << "the open sheet kept the program running\n" << qPrintable(program.log());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
    EXPECT_TRUE(program.log().contains(u"Tessarune ended"_s)) << "the stores were closed on the way out";
}

// Another program's write transaction on the menus' store file: the program's own writes wait for
// it (up to the store's busy timeout) until it is rolled back.
class StoreHeldElsewhere {
public:
    explicit StoreHeldElsewhere(const QString& file)
        : m_db(QSqlDatabase::addDatabase(u"QSQLITE"_s, u"held-elsewhere"_s)) {
        m_db.setDatabaseName(file);
        m_held = m_db.open() && QSqlQuery(m_db).exec(u"BEGIN EXCLUSIVE"_s);
    }
    ~StoreHeldElsewhere() {
        release();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"held-elsewhere"_s);
    }
    bool held() const { return m_held; }
    void release() {
        if (std::exchange(m_held, false)) {
            QSqlQuery(m_db).exec(u"ROLLBACK"_s);
        }
        m_db.close();
    }

private:
    QSqlDatabase m_db;
    bool m_held = false;
};

QString menusStoreFile() { return LurelStoreLocation::url(u"menus.store"_s); }

// The program started, Settings open on the main menu's "コピー" item and its title field focused and
// selected; then another program holds the menus' store (`other`) and "key" is typed over the title:
// the first letter's change is applied and its write waits for the file, the rest comes after it.
void typeATitleBehindAHeldStore(live::StartedProgram& started, live::LiveInput& input,
                                std::optional<StoreHeldElsewhere>& other) {
    ASSERT_NO_FATAL_FAILURE(live::focusCopyItemTitle(started, input));
    QString output;
    const QString app = u"Tessarune"_s;

    other.emplace(menusStoreFile());
    ASSERT_TRUE(other->held()) << qPrintable(menusStoreFile());
    input.chord({key(40) /* K */});
    // The list shows the new title once the change is applied; its write then waits for the file.
    ASSERT_TRUE(started.bus.waitForStates(app, u"k"_s, {}, output)) << "the first change is under way\n" << qPrintable(output);
    input.chord({key(14) /* E */});
    input.chord({key(16) /* Y */});
}

// The quit tests below need the first letter's write still waiting for the file when the quit
// begins. On a loaded machine the steps between that letter and the quit can outlast the store's busy
// timeout: the write then gave up as any refused write does, before the quit, and is not the quit's to
// make again. Such a try shows nothing of the quit; it is made anew, on fresh folders.
constexpr int triesForAWriteUnderWay = 4;

// Whether the log has a refused menus write before `quitLine`, the line that says the quit began.
bool writeGaveUpBeforeTheQuit(const live::ProgramUnderTest& program, const QString& quitLine) {
    const QString log = program.log();
    const qsizetype failed = log.indexOf(u"MenuStore write failed"_s);
    return failed >= 0 && failed < log.indexOf(quitLine);
}

// Empties the test's folders for a try made anew, once the program of the try before has ended.
void emptyTheFolders() {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        QDir folder(QFile::decodeName(qgetenv(name)));
        ASSERT_TRUE(folder.absolutePath().startsWith(test::TemporaryXdgFolders::root())) << qPrintable(folder.absolutePath());
        ASSERT_TRUE(folder.removeRecursively() && QDir().mkpath(folder.absolutePath())) << qPrintable(folder.absolutePath());
    }
}

// Whether the main menu holds the title typed last, "key", as the store file holds it now.
bool titleStored(live::StartedProgram& started) {
    const std::optional<Menu> menu = live::storedMainMenu(started.menus());
    return menu && std::any_of(menu->items.begin(), menu->items.end(), [](const MenuItem& item) { return item.title == u"key"_s; });
}

// SIGTERM, once it is heard.
void terminate(live::StartedProgram& started, live::LiveInput&, QString& quitLine) {
    quitLine = u"Ending on signal 15"_s;
    const qsizetype mark = started.program->logMark();
    started.program->process().terminate();
    ASSERT_TRUE(started.program->waitForLogSince(mark, quitLine)) << qPrintable(started.log());
}

// A quit test on a title typed behind a held store: `quit(started, input, quitLine)` quits and waits
// for `quitLine`, the log line that says the quit began; `after(started, input, other)` is the rest.
// A try whose first write gave up before the quit is made again, at most a few times.
template <class Quit, class After>
void quitBehindAHeldStore(Quit quit, After after) {
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) {
            ASSERT_NO_FATAL_FAILURE(emptyTheFolders());
        }
        live::StartedProgram started;
        live::LiveInput input;
        std::optional<StoreHeldElsewhere> other;
        ASSERT_NO_FATAL_FAILURE(typeATitleBehindAHeldStore(started, input, other));
        QString quitLine;
        ASSERT_NO_FATAL_FAILURE(quit(started, input, quitLine));
        if (writeGaveUpBeforeTheQuit(*started.program, quitLine)) {
            ASSERT_LT(attempt, triesForAWriteUnderWay)
                << "in every try the first write gave up before the quit began\n" << qPrintable(started.log());
            continue;
        }
        after(started, input, *other);
        return;
    }
}

} // namespace quit_e2e

// An open sheet answers a close by cancelling itself; neither Ctrl+Q pressed in it nor SIGTERM is
// kept from ending the program by it.
TEST(QuitEndToEnd, CtrlQInAnOpenSheetEndsTheProgram) {
    quit_e2e::quitWithASheetOpen(quit_e2e::Way::ctrlQ);
}

TEST(QuitEndToEnd, SigtermWithASheetOpenEndsTheProgram) {
    quit_e2e::quitWithASheetOpen(quit_e2e::Way::sigterm);
}

// The terminal it was started from closed (SIGHUP): the same quit, its stores closed, status 0.
TEST(QuitEndToEnd, SighupWithASheetOpenEndsTheProgramByItsQuit) {
    quit_e2e::quitWithASheetOpen(quit_e2e::Way::sighup);
}

// A title typed in the inspector reaches the store with Ctrl+Q pressed right after it, also while an
// earlier change of the same title is still being written: the first letter's change is held up by
// another program's write on the store file, the rest is typed and Ctrl+Q pressed, then the file is
// let go. The program ends by itself with the whole title stored.
TEST(QuitEndToEnd, ATitleTypedBehindAWriteUnderWayIsStoredByCtrlQ) {
    quit_e2e::quitBehindAHeldStore(
        [](live::StartedProgram& started, live::LiveInput& input, QString& quitLine) {
            quitLine = u"Quit from a window (Ctrl+Q)"_s;
            const qsizetype mark = started.program->logMark();
            input.chord({live::key(55) /* Ctrl */, live::key(12) /* Q */});
            ASSERT_TRUE(started.program->waitForLogSince(mark, quitLine)) << qPrintable(started.log());
        },
        [](live::StartedProgram& started, live::LiveInput&, quit_e2e::StoreHeldElsewhere& other) {
            live::ProgramUnderTest& program = *started.program;
            other.release();
            ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
            EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
            EXPECT_TRUE(quit_e2e::titleStored(started)) << "the title typed last is stored\n" << qPrintable(program.log());
        });
}

// SIGTERM while another program holds the menus' store past the store's busy timeout, with an edit
// under way: the quit waits for the edit, and meanwhile the hotkey opens no ring (a window of another
// program, in front, gets the keys); the write refused by the held store is made again once the
// store is let go, within the quit's bound, and the whole title is kept.
TEST(QuitEndToEnd, WhileAHeldStoreDelaysTheQuitTheHotkeyOpensNoRingAndTheEditIsKept) {
    qsizetype mark = 0;
    quit_e2e::quitBehindAHeldStore(
        [&](live::StartedProgram& started, live::LiveInput& input, QString& quitLine) {
            // The whole title is in the field before the signal: keys still on their way to the
            // program when it is told to end are not its to keep.
            QString output;
            ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=タイトル"_s, {u"text=key"_s}, output)) << qPrintable(output);
            mark = started.program->logMark();
            ASSERT_NO_FATAL_FAILURE(quit_e2e::terminate(started, input, quitLine));
        },
        [&](live::StartedProgram& started, live::LiveInput& input, quit_e2e::StoreHeldElsewhere& other) {
            live::ProgramUnderTest& program = *started.program;
            // Ctrl+Shift+Space, the main menu's hotkey, reaches a window in front only when nothing grabs it.
            live::KeyRecorder front;
            ASSERT_TRUE(live::showFocused(front));
            input.chord({live::key(55) /* Ctrl */, live::key(56) /* Shift */, live::key(49) /* Space */});
            EXPECT_TRUE(live::waitUntil([&] { return front.count(Qt::Key_Space, true) == 1; }))
                << "the quitting program still takes the hotkey\n" << qPrintable(program.log());
            QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/quit-hotkey-while-settling.png"_s);
            EXPECT_TRUE(program.running()) << "the quit waits for the edit";

            // The first change's write gives up past the store's busy timeout; it is made again once
            // the store is let go.
            ASSERT_TRUE(program.waitForLogSince(mark, u"another program holds the store; trying again"_s)) << qPrintable(program.log());
            other.release();
            ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
            EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
            EXPECT_TRUE(program.log().contains(u"Quit: edits settled"_s)) << qPrintable(program.log());
            EXPECT_TRUE(quit_e2e::titleStored(started)) << "the title typed last is stored\n" << qPrintable(program.log());
        });
}

// A launch made while the running copy's quit settles (an edit held up by another program's hold on
// the store) waits for that copy to end, then runs in its place.
TEST(QuitEndToEnd, ALaunchWhileAQuitSettlesWaitsForThatCopyAndRuns) {
    quit_e2e::quitBehindAHeldStore(quit_e2e::terminate, [](live::StartedProgram& started, live::LiveInput&,
                                                           quit_e2e::StoreHeldElsewhere& other) {
        live::ProgramUnderTest& program = *started.program;
        ASSERT_TRUE(program.waitForLog(u"Quit: inputs stopped"_s)) << qPrintable(program.log());

        live::ProgramUnderTest later(started.bus.environment());
        ASSERT_TRUE(later.waitForLog(u"does not answer yet (starting or ending); waiting for it"_s)) << qPrintable(later.log());
        EXPECT_TRUE(program.running()) << "the first copy still settles";
        other.release();
        ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
        EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
        ASSERT_TRUE(later.waitForLog(u"The copy that held the lock has ended; this one runs"_s)) << qPrintable(later.log());
        ASSERT_TRUE(later.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(later.log());
        EXPECT_TRUE(later.running());
        later.process().terminate();
        ASSERT_TRUE(later.waitForExit()) << qPrintable(later.log());
        EXPECT_EQ(later.process().exitCode(), 0) << qPrintable(later.log());
    });
}

// Someone who will not wait for a quit held up by another program's hold on the store: the second
// SIGTERM only says that the quit goes on, the third ends the program at once, as SIGTERM does.
TEST(QuitEndToEnd, AThirdSigtermEndsTheProgramAtOnceWhileItsQuitWaits) {
    quit_e2e::quitBehindAHeldStore(quit_e2e::terminate, [](live::StartedProgram& started, live::LiveInput&,
                                                           quit_e2e::StoreHeldElsewhere&) {
        live::ProgramUnderTest& program = *started.program;
        // Past the loop's end: the edits settle now.
        ASSERT_TRUE(program.waitForLog(u"Quit: no desktop tool run under way"_s)) << qPrintable(program.log());
        program.process().terminate();
        ASSERT_TRUE(program.waitForLog(u"Ending on signal 15: the event loop has ended; the quit goes on"_s))
            << qPrintable(program.log());
        EXPECT_TRUE(program.running());
        program.process().terminate();
        ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
        EXPECT_EQ(program.process().exitStatus(), QProcess::CrashExit) << "ended by the signal itself";
        EXPECT_TRUE(program.log().contains(u"signalled again; ending at once"_s)) << qPrintable(program.log());
        EXPECT_FALSE(program.log().contains(u"Quit: edits"_s)) << "ended before the edits settled\n" << qPrintable(program.log());
    });
}

// Another program holds the menus' store for the whole quit: the program still ends by itself and
// never calls the edits settled. The write is named as failed (its store and label) or, when a new
// attempt still fitted and the store's reads back wait too, the menus as still under way.
TEST(QuitEndToEnd, AWriteAHeldStoreRefusesForTheWholeQuitIsNamedNotSettled) {
    quit_e2e::quitBehindAHeldStore(quit_e2e::terminate, [](live::StartedProgram& started, live::LiveInput&,
                                                           quit_e2e::StoreHeldElsewhere&) {
        live::ProgramUnderTest& program = *started.program;
        ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
        const QString log = program.log();
        EXPECT_FALSE(log.contains(u"Quit: edits settled"_s)) << qPrintable(log);
        EXPECT_TRUE(log.contains(u"failed writes: menus [メニュー更新]"_s) || log.contains(u"still under way: menus"_s)) << qPrintable(log);
        EXPECT_TRUE(log.contains(u"Tessarune ended"_s)) << qPrintable(log);
    });
}
