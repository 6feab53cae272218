#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace failed_write_e2e {

// Another program's write transaction on the menus' store file, for as long as this lives: the
// program's writes wait for it the store's busy time, then fail for real.
class MenusStoreHeld {
public:
    MenusStoreHeld()
        : m_db(QSqlDatabase::addDatabase(u"QSQLITE"_s, u"failed-write-holder"_s)) {
        m_db.setDatabaseName(LurelStoreLocation::url(u"menus.store"_s));
        m_held = m_db.open() && QSqlQuery(m_db).exec(u"BEGIN EXCLUSIVE"_s);
    }
    ~MenusStoreHeld() {
        if (m_held) {
            QSqlQuery(m_db).exec(u"ROLLBACK"_s);
        }
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"failed-write-holder"_s);
    }
    bool held() const { return m_held; }

private:
    QSqlDatabase m_db;
    bool m_held = false;
};

} // namespace failed_write_e2e

// A title typed while Settings is open whose write fails (another program holds the store past its
// busy time): the user is told in Settings at once, the list and the store keep the old title, and the quit,
// long after the store is free again, names that write as failed rather than calling the edits
// settled.
TEST(FailedWriteEndToEnd, AWriteThatFailsBeforeTheQuitIsToldAndNamedAtTheQuit) {
    live::StartedProgram started;
    live::LiveInput input;
    ASSERT_NO_FATAL_FAILURE(live::focusCopyItemTitle(started, input));
    live::ProgramUnderTest& program = *started.program;
    QString output;
    const QString app = u"Tessarune"_s, copy = u"コピー"_s;

    {
        failed_write_e2e::MenusStoreHeld other;
        ASSERT_TRUE(other.held());
        const qsizetype mark = program.logMark();
        input.chord({KeyCodeMap::xKeycode(40 /* K */).value_or(0)});
        ASSERT_TRUE(program.waitForLogSince(mark, u"MenuStore write failed [メニュー更新]"_s)) << qPrintable(program.log());
        // Told where the edit was made, as a screen reader reads it.
        EXPECT_TRUE(started.bus.waitForStates(app, u"label=保存に失敗しました（メニュー更新）"_s, {u"showing"_s}, output)) << qPrintable(output);
        // The store is read back (its log lets readers past the hold): the list shows the stored title, not the edit.
        EXPECT_TRUE(started.bus.waitForStates(app, copy, {u"showing"_s}, output)) << qPrintable(output) << qPrintable(program.log());
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/failed-write-told.png"_s);
    }
    const std::optional<Menu> stored = live::storedMainMenu(started.menus());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(std::any_of(stored->items.begin(), stored->items.end(), [](const MenuItem& item) { return item.title == u"コピー"_s; }))
        << "the store keeps the title it had";

    const qsizetype mark = program.logMark();
    program.process().terminate();
    ASSERT_TRUE(program.waitForLogSince(mark, u"Ending on signal 15"_s)) << qPrintable(program.log());
    ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
    const QString log = program.log();
    EXPECT_FALSE(log.contains(u"Quit: edits settled"_s)) << qPrintable(log);
    EXPECT_TRUE(log.contains(u"1 failed writes: menus [メニュー更新]"_s)) << qPrintable(log);
    EXPECT_TRUE(log.contains(u"Tessarune ended"_s)) << qPrintable(log);
}
