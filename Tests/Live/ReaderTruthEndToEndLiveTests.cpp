#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace reader_truth_e2e {

QUuid entryID(int n) { return QUuid(u"00000000-0000-0000-0078-%1"_s.arg(n, 12, 10, QLatin1Char('0'))); }

void saveScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/reader-truth-"_s + name + u".png"_s);
}

RingAppearance storedAppearance() {
    auto store = std::make_shared<GlobalSettingsStore>(UserDefaults(), AppPaths::dataDir() + u"/excluded_apps.json"_s,
                                                       AppPaths::dataDir() + u"/global_hotkey.json"_s);
    auto reading = store->current();
    return test::awaitTask(std::move(reading)).ringAppearance;
}

// The real program on fresh folders with two saved actions in one group, a reader listening, and
// Settings opened by a second launch.
class ReaderTruthEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalLibrary library;
        library.savedActions = {SavedAction(entryID(1), u"挨拶"_s, Action::text(u"hello"_s), u"仕事"_s),
                                SavedAction(entryID(2), u"住所"_s, Action::text(u"address"_s), u"仕事"_s)};
        test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).save(library));
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        heard.emplace(started.bus);
        ASSERT_TRUE(heard->ready());
        ASSERT_NO_FATAL_FAILURE(
            started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
    }
    bool does(const QString& element, const QString& verb, const QString& value = {}) {
        return started.bus.run(atSpiReaderDoesScript, {u"Tessarune"_s, element, verb, value}, output) == 0;
    }
    // What a reader heard of the program, for a failure's message.
    QString trail() { return heard->output(); }

    StartedProgram started;
    std::optional<FocusListener> heard;
    LiveInput input;
    QString output;
};

// Rows a reader already knows tell their new names: an item retitled in the inspector, and the
// sidebar's library row whose count drops when an entry is deleted; the deletion is announced once.
TEST_F(ReaderTruthEndToEnd, KnownRowsTellTheirNewNamesAndADeletedEntryIsAnnouncedOnce) {
    // The reader meets the sidebar's library row and an item's row.
    ASSERT_TRUE(does(u"list item=ライブラリ 2"_s, u"find"_s)) << qPrintable(output);
    ASSERT_TRUE(does(u"push button=コピー"_s, u"find"_s)) << qPrintable(output);
    // An entry deleted by the keys: a click on its group's header gives the list the keys, the
    // reader's action selects the entry, Delete removes it.
    ASSERT_TRUE(does(u"list item=ライブラリ 2"_s, u"press"_s)) << qPrintable(output);
    const QMap<QString, QRect> header = started.bus.locate(u"Tessarune"_s, {u"list item=グループ 仕事、2件"_s}, output);
    ASSERT_FALSE(header.isEmpty()) << qPrintable(output);
    input.click(header.first().center());
    ASSERT_TRUE(does(u"list item^=挨拶"_s, u"press"_s)) << qPrintable(output) << "\n" << qPrintable(started.log());
    input.chord({key(test::macKeys::macForwardDelete)});
    ASSERT_TRUE(waitUntil([&] { return storedLibrary().savedActions.size() == 1; })) << qPrintable(started.log());
    EXPECT_TRUE(waitUntil([&] { return heard->named().contains(u"[list item] ライブラリ 1"_s); }, 30000))
        << "the sidebar's row tells its new count\n" << qPrintable(trail());
    EXPECT_TRUE(waitUntil([&] { return heard->announced().contains(u"「挨拶」を削除しました"_s); }, 30000))
        << qPrintable(trail());
    saveScreen(u"deleted"_s);

    // The item retitled in the inspector.
    ASSERT_TRUE(does(u"list item=グローバル 2"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(does(u"push button=コピー"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(does(u"text=タイトル"_s, u"settext"_s, u"Reader Copy"_s)) << qPrintable(output);
    ASSERT_TRUE(waitUntil([&] { return storedMainMenuAction(started.menus(), u"Reader Copy"_s).has_value(); }))
        << qPrintable(started.log());
    EXPECT_TRUE(waitUntil([&] {
        return !heard->named().filter(QRegularExpression(u"^\\[push button\\] Reader Copy"_s)).isEmpty();
    }, 30000)) << "the item's row tells its new title\n" << qPrintable(trail());
    // Heard once: the listener heard on through the retitle.
    EXPECT_EQ(heard->announced().count(u"「挨拶」を削除しました"_s), 1) << qPrintable(trail());
}

// The look's sliders give a reader the numbers their readouts show, and take a value set by the
// reader as the keys set one: stored, and shown in the readout.
TEST_F(ReaderTruthEndToEnd, ALookSliderReadsAndTakesTheNumbersItsReadoutShows) {
    ASSERT_TRUE(does(u"list item=Lurel の見た目"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(does(u"slider=メニュー全体"_s, u"value"_s)) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"VALUE 1 0.85 1.2 0.01"_s)) << qPrintable(output);
    ASSERT_TRUE(does(u"slider=メニュー全体"_s, u"setvalue"_s, u"1.1"_s)) << qPrintable(output);
    EXPECT_TRUE(waitUntil([&] { return qFuzzyCompare(storedAppearance().ringScale(), 1.1); }))
        << storedAppearance().ringScale() << "\n" << qPrintable(started.log());
    ASSERT_TRUE(does(u"label=1.10×"_s, u"find"_s)) << "the readout shows it\n" << qPrintable(output);
    ASSERT_TRUE(does(u"slider=メニュー全体"_s, u"value"_s)) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"VALUE 1.1 0.85 1.2 0.01"_s)) << qPrintable(output);
    saveScreen(u"slider"_s);
}

// A page of the first-run window that comes while the keys stay on its buttons is announced once,
// with its title and text.
TEST(ReaderTruthFirstRun, ANewPageIsAnnouncedOnceWithItsTitle) {
    StartedProgram started;
    FocusListener heard(started.bus);
    ASSERT_TRUE(heard.ready());
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    LiveInput input;
    ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "the first-run window is active";
    ASSERT_TRUE(waitUntil([&] { return heard.heard().contains(u"[push button] 次へ"_s); }, 30000))
        << qPrintable(heard.output());
    EXPECT_EQ(heard.announced(), QStringList()) << "the first page comes with the window";
    input.chord({key(test::macKeys::macReturn)});
    // The permission page; where posting is allowed it moves on to the practice page by itself.
    EXPECT_TRUE(waitUntil([&] {
        return !heard.announced().filter(QRegularExpression(u"^(権限を許可してください|一度、出してみよう) / "_s)).isEmpty();
    }, 30000)) << qPrintable(heard.output());
    QString output;
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"戻る"_s, {u"showing"_s}, output)) << qPrintable(output);
    const QStringList announced = heard.announced();
    EXPECT_EQ(announced.size(), QSet<QString>(announced.begin(), announced.end()).size()) << "no page twice\n" << qPrintable(heard.output());
    saveScreen(u"first-run-page"_s);
}

} // namespace reader_truth_e2e
