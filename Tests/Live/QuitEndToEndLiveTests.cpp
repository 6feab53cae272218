#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestEnvironment.hpp"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace quit_e2e {

enum class Way { ctrlQ, sigterm };

xcb_keycode_t keyFor(std::uint16_t macKeyCode) { return KeyCodeMap::xKeycode(macKeyCode).value_or(0); }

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
        const xcb_keycode_t ctrl = keyFor(55), q = keyFor(12);
        input.fakeKey(XCB_KEY_PRESS, ctrl);
        input.fakeKey(XCB_KEY_PRESS, q);
        input.fakeKey(XCB_KEY_RELEASE, q);
        input.fakeKey(XCB_KEY_RELEASE, ctrl);
        ASSERT_TRUE(program.waitForLogSince(mark, u"Quit from a window (Ctrl+Q)"_s)) << qPrintable(program.log());
    } else {
        program.process().terminate();
        ASSERT_TRUE(program.waitForLogSince(mark, u"Ending on signal 15"_s)) << qPrintable(program.log());
    }
    ASSERT_TRUE(live::waitUntil([&] { return program.process().state() == QProcess::NotRunning; }))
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

} // namespace quit_e2e

// An open sheet answers a close by cancelling itself; neither Ctrl+Q pressed in it nor SIGTERM is
// kept from ending the program by it.
TEST(QuitEndToEnd, CtrlQInAnOpenSheetEndsTheProgram) {
    quit_e2e::quitWithASheetOpen(quit_e2e::Way::ctrlQ);
}

TEST(QuitEndToEnd, SigtermWithASheetOpenEndsTheProgram) {
    quit_e2e::quitWithASheetOpen(quit_e2e::Way::sigterm);
}

// A title typed in the inspector reaches the store with Ctrl+Q pressed right after it, also while an
// earlier change of the same title is still being written: the first letter's change is held up by
// another program's write on the store file, the rest is typed and Ctrl+Q pressed, then the file is
// let go. The program ends by itself with the whole title stored.
TEST(QuitEndToEnd, ATitleTypedBehindAWriteUnderWayIsStoredByCtrlQ) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::shown));
    live::ProgramUnderTest& program = *started.program;
    live::LiveInput input;
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    ASSERT_TRUE(live::waitUntil([&] { return live::storedMainMenuAction(started.menus(), u"コピー"_s).has_value(); }));
    QString output;
    const QString app = u"Tessarune"_s, copy = u"コピー"_s, title = u"text=タイトル"_s;
    QMap<QString, QRect> found = started.bus.locate(app, {copy}, output);
    ASSERT_EQ(found.size(), 1) << qPrintable(output);
    input.click(found[copy].center());
    found = started.bus.locate(app, {title}, output);
    ASSERT_EQ(found.size(), 1) << qPrintable(output);
    ASSERT_TRUE(live::focusAndSelectAll(started.bus, input, app, title, found[title].center(), output)) << qPrintable(output);

    quit_e2e::StoreHeldElsewhere other(quit_e2e::menusStoreFile());
    ASSERT_TRUE(other.held()) << qPrintable(quit_e2e::menusStoreFile());
    input.chord({quit_e2e::keyFor(40) /* K */});
    // The list shows the new title once the change is applied; its write then waits for the file.
    ASSERT_TRUE(started.bus.waitForStates(app, u"k"_s, {}, output)) << "the first change is under way\n" << qPrintable(output);
    input.chord({quit_e2e::keyFor(14) /* E */});
    input.chord({quit_e2e::keyFor(16) /* Y */});
    const qsizetype mark = program.logMark();
    input.chord({quit_e2e::keyFor(55) /* Ctrl */, quit_e2e::keyFor(12) /* Q */});
    ASSERT_TRUE(program.waitForLogSince(mark, u"Quit from a window (Ctrl+Q)"_s)) << qPrintable(program.log());
    other.release();
    ASSERT_TRUE(live::waitUntil([&] { return program.process().state() == QProcess::NotRunning; })) << qPrintable(program.log());
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
    const std::optional<Menu> menu = live::storedMainMenu(started.menus());
    ASSERT_TRUE(menu.has_value());
    EXPECT_TRUE(std::any_of(menu->items.begin(), menu->items.end(), [](const MenuItem& item) { return item.title == u"key"_s; }))
        << "the title typed last is stored\n" << qPrintable(program.log());
}
