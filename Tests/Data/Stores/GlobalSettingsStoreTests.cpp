/*
 * Runs GlobalSettingsStore against files on disk and checks what it reads, writes and holds. The
 * settings live in three places: keys of a UserDefaults suite, a JSON list of excluded apps and a
 * JSON file for the hotkey. A test prepares these through Fixture, builds a store over them and
 * awaits its tasks. It then looks at the store's current(), at the raw keys and files, or at what
 * a second store reads afresh. Some tests block one of the places, to see that after a failed
 * write the store and the disk still agree.
 */
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

QString dataFile(const QString& name) {
    return AppPaths::dataDir() + u'/' + name;
}



// The paths are set when the fixture is built but used only when store() is called, so a test can
// point them elsewhere in between. Suite and file names are the same for each fixture, so a test
// that expects defaults must start without anything an earlier one stored.
struct Fixture {
    UserDefaults defaults{QStringLiteral("settings-test")};
    QString excluded = dataFile(GlobalSettingsStore::excludedAppsFileName);
    QString hotkey = dataFile(GlobalSettingsStore::globalHotkeyFileName);

    // Each call makes a new store over the same suite and paths, so a value it answers was not
    // merely remembered by the store before it.
    std::unique_ptr<GlobalSettingsStore> store() {
        return std::make_unique<GlobalSettingsStore>(defaults, excluded, hotkey);
    }
};

} // namespace

TEST(GlobalSettingsStore, EmptyPersistenceGivesTheDefaults) {
    Fixture f;
    // The temporary store lives until the end of the full expression, so it outlasts the task
    // awaited inside it.
    EXPECT_EQ(awaitTask(f.store()->current()), GlobalSettings{});
}

TEST(GlobalSettingsStore, ReadsKeysWithClampsAndFallbacks) {
    Fixture f;
    f.defaults.setDouble(QStringLiteral("globalSettings.ring.ringScale"), 2.0);
    f.defaults.setDouble(QStringLiteral("globalSettings.ring.lurelCorner"), -0.3);
    f.defaults.setInteger(QStringLiteral("globalSettings.ring.tooltipMaxWidth"), -5);
    f.defaults.setDouble(QStringLiteral("globalSettings.ring.itemShadowOpacity"), 3.0);
    f.defaults.setString(QStringLiteral("globalSettings.triggerMode"), QStringLiteral("MiddleClick"));
    f.defaults.setString(QStringLiteral("globalSettings.ring.labelDisplay"), QStringLiteral("textOnly"));
    f.defaults.setBool(QStringLiteral("globalSettings.soundEnabled"), false);
    f.defaults.setInteger(QStringLiteral("globalSettings.longPressDurationMS"), 450);
    f.defaults.setString(QStringLiteral("globalSettings.optionEscape"), QStringLiteral("no")); // another type
    test::writeFile(f.excluded, R"(["org.example.A", "exec:/usr/bin/b"])");
    // The file holds the modifiers in decimal: 1179648 is 0x120000.
    test::writeFile(f.hotkey, R"({"keyCode": 49, "modifiersRaw": 1179648})");

    const GlobalSettings settings = awaitTask(f.store()->current());
    // Limits apply per key. A ringScale of 2.0 is cut to 1.2 and a lurelCorner of -0.3 is raised
    // to 0.0, while the tooltip width of -5 and the shadow opacity of 3.0 come through unchanged.
    EXPECT_EQ(settings.ringAppearance.ringScale(), 1.2);
    EXPECT_EQ(settings.ringAppearance.lurelCorner(), 0.0);
    EXPECT_EQ(settings.ringAppearance.tooltipMaxWidth(), -5);
    EXPECT_EQ(settings.ringAppearance.itemShadowOpacity(), 3.0);
    // A text that names no known mode gives both instead of failing the read. In the same way
    // optionEscape, stored as the string "no", is not taken for false but reads as true.
    EXPECT_EQ(settings.triggerMode, GlobalSettings::TriggerMode::both);
    EXPECT_EQ(settings.ringAppearance.labelDisplay(), RingAppearance::LabelDisplay::textOnly);
    EXPECT_FALSE(settings.soundEnabled);
    EXPECT_EQ(settings.longPressDurationMS, 450);
    EXPECT_TRUE(settings.optionEscape);
    // Bundle identifiers and exec: paths share one list and keep the order of the file.
    EXPECT_EQ(settings.excludedBundleIDs, (std::vector{QStringLiteral("org.example.A"), QStringLiteral("exec:/usr/bin/b")}));
    ASSERT_TRUE(settings.globalHotkey.has_value());
    EXPECT_EQ(settings.globalHotkey->keyCode(), 49);
    EXPECT_EQ(f.defaults.doubleValue(QStringLiteral("globalSettings.ring.ringScale")), 2.0) << "kept until the next update";
}

TEST(GlobalSettingsStore, UpdateWritesEverythingAndUnreadableFilesAreSetAsideFirst) {
    Fixture f;
    // This is valid JSON of the wrong shape, so the exclusions read as empty. The hotkey file also
    // reads as empty below, but there null is the regular form of "no hotkey".
    test::writeFile(f.excluded, R"({"not": "a list"})");
    test::writeFile(f.hotkey, "null");
    auto store = f.store();
    EXPECT_TRUE(awaitTask(store->current()).excludedBundleIDs.empty());
    EXPECT_EQ(awaitTask(store->current()).globalHotkey, std::nullopt);

    awaitTask(store->update([](GlobalSettings& s) {
        s.excludedBundleIDs = {QStringLiteral("org.example.A")};
        s.globalHotkey = KeyCombo(0, 0x100000);
    }));
    // The update replaces content the store could not understand, so the old text has to survive,
    // unchanged, beside the new file.
    EXPECT_EQ(test::readFile(f.excluded + QStringLiteral(".corrupt-backup")), R"({"not": "a list"})");
    EXPECT_EQ(parseJson(test::readFile(f.excluded)), JsonValue::array({"org.example.A"}));
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("globalSettings.ring.hoverLift"))) << "no key changed, none written";

    // Clearing the hotkey writes null over the file and does not delete it.
    awaitTask(store->update([](GlobalSettings& s) { s.globalHotkey.reset(); }));
    EXPECT_EQ(parseJson(test::readFile(f.hotkey)), JsonValue(nullptr));
    EXPECT_FALSE(QFile::exists(f.hotkey + QStringLiteral(".corrupt-backup"))) << "null is a readable hotkey file";

    const GlobalSettings reread = awaitTask(f.store()->current());
    EXPECT_EQ(reread.excludedBundleIDs, std::vector{QStringLiteral("org.example.A")});
    EXPECT_EQ(reread.globalHotkey, std::nullopt);
}

namespace {

// Which of the three files an update replaced: each write puts a new file (a new inode) in place.
struct Inodes {
    explicit Inodes(const Fixture& f)
        : suite(inode(f.defaults.filePath())), excluded(inode(f.excluded)), hotkey(inode(f.hotkey)) {}
    // An inode shows a rewrite even when the new content equals the old, which comparing contents
    // would miss. A file that is not there gives 0.
    static quint64 inode(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
    }
    quint64 suite, excluded, hotkey;
};

} // namespace

// A kill between two files can no longer mix old and new values of one change: a change of one
// setting writes the one file that holds it, and a change that changes nothing writes nothing.
TEST(GlobalSettingsStore, AnUpdateWritesOnlyTheFilesWhoseContentChanges) {
    // The three flags say which files the change is expected to replace; the other inodes must
    // stay as they were.
    struct Case {
        const char* name;
        GlobalSettingsStore::Mutation change;
        bool suite, excluded, hotkey;
    };
    const Case cases[] = {
        {"one key", [](GlobalSettings& s) { s.longPressDurationMS = 610; }, true, false, false},
        {"a ring key", [](GlobalSettings& s) {
             // The appearance is changed by editing a copy of its fields and building a new
             // RingAppearance from them. The ring's values are keys of the suite, so only the
             // suite file is expected to change.
             RingAppearance::Fields ring = s.ringAppearance.fields();
             ring.ringScale = 0.9;
             s.ringAppearance = RingAppearance(ring);
         }, true, false, false},
        {"the exclusions", [](GlobalSettings& s) { s.excludedBundleIDs.push_back(QStringLiteral("org.example.B")); },
         false, true, false},
        {"the hotkey", [](GlobalSettings& s) { s.globalHotkey = KeyCombo(3, 0x100000); }, false, false, true},
        {"the same values again", [](GlobalSettings& s) { s.soundEnabled = false; }, false, false, false},
    };
    Fixture f;
    auto store = f.store();
    // One value is set for each of the three places, so that each file exists before the cases
    // start. The last case also needs soundEnabled to be false already.
    awaitTask(store->update([](GlobalSettings& s) {
        s.soundEnabled = false;
        s.excludedBundleIDs = {QStringLiteral("org.example.A")};
        s.globalHotkey = KeyCombo(49, 0x100000);
    }));
    // The cases share one store and build on each other: each one is compared with the state the
    // previous one left, not with the seed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Inodes before(f);
        // A missing file counts as 0 and makes the product 0. Without this check a file absent
        // both before and after would pass as "not replaced".
        ASSERT_NE(before.suite * before.excluded * before.hotkey, 0u);
        awaitTask(store->update(c.change));
        const Inodes after(f);
        EXPECT_EQ(after.suite != before.suite, c.suite);
        EXPECT_EQ(after.excluded != before.excluded, c.excluded);
        EXPECT_EQ(after.hotkey != before.hotkey, c.hotkey);
    }
    const GlobalSettings reread = awaitTask(f.store()->current());
    EXPECT_EQ(reread, awaitTask(store->current())) << "what is on disk is what the store holds";
}

// What the store holds is what is on disk: a part of a change that could not be written is neither
// kept nor written by a later update, and the store answers what it holds.
TEST(GlobalSettingsStore, APartThatCannotBeWrittenIsNotKept) {
    Fixture f;
    // A plain file stands where the parent folder of both JSON files should be, so neither can be
    // created. The suite keeps its usual place and can still be written, which makes the update
    // fail in part.
    const QString blocked = test::TemporaryXdgFolders::root() + QStringLiteral("/blocked");
    test::writeFile(blocked, "a file where the folder belongs");
    f.excluded = blocked + u'/' + GlobalSettingsStore::excludedAppsFileName;
    f.hotkey = blocked + u'/' + GlobalSettingsStore::globalHotkeyFileName;
    auto store = f.store();
    // The exception is caught by hand because its stored() is checked too: it carries the settings
    // as they stand after the partial write.
    try {
        awaitTask(store->update([](GlobalSettings& s) {
            s.soundEnabled = false;
            s.excludedBundleIDs = {QStringLiteral("org.example.A")};
        }));
        ADD_FAILURE() << "the failed write is not thrown";
    } catch (const GlobalSettingsStore::WriteFailed& error) {
        EXPECT_FALSE(error.stored().soundEnabled) << "the keys were written";
        EXPECT_TRUE(error.stored().excludedBundleIDs.empty());
    }
    EXPECT_FALSE(awaitTask(store->current()).soundEnabled);
    EXPECT_TRUE(awaitTask(store->current()).excludedBundleIDs.empty());
    EXPECT_EQ(f.defaults.boolValue(QStringLiteral("globalSettings.soundEnabled")), false);

    // From here on the exclusions could be written. The next update changes another setting, so an
    // exclusion turning up now would have to come from the failed change.
    QFile::remove(blocked);
    const GlobalSettings stored = awaitTask(store->update([](GlobalSettings& s) { s.longPressDurationMS = 610; }));
    EXPECT_EQ(stored.longPressDurationMS, 610);
    EXPECT_TRUE(stored.excludedBundleIDs.empty());
    EXPECT_FALSE(QFile::exists(f.excluded)) << "the failed exclusion is not written later";
    EXPECT_EQ(awaitTask(f.store()->current()), stored) << "what is on disk is what the store holds";
}

// While the quit lets the edits settle, a write that fails is made once more after a pause; otherwise
// a failed write is not made again. One that still fails is kept for the quit's line until a write
// is stored.
TEST(GlobalSettingsStore, AWriteThatFailsWhileTheQuitSettlesIsMadeOnceMoreAndNamed) {
    for (const bool settling : {false, true}) {
        SCOPED_TRACE(settling ? "settling" : "running");
        Fixture f;
        // Each round needs its own name, ending in 0 or 1: the first round ends with a folder
        // where its blocking file stood.
        const QString blocked = test::TemporaryXdgFolders::root() + QStringLiteral("/blocked-at-quit-") + QString::number(settling);
        test::writeFile(blocked, "a file where the folder belongs");
        f.excluded = blocked + u'/' + GlobalSettingsStore::excludedAppsFileName;
        f.hotkey = blocked + u'/' + GlobalSettingsStore::globalHotkeyFileName;
        auto store = f.store();
        if (settling) {
            // Thirty seconds leave room for the pause and the second attempt. The blocking file is
            // still there then, so the update throws in both rounds.
            store->settleWritesUntil(QDeadlineTimer(std::chrono::seconds(30)));
        }
        // Capturing starts just before the update, so the count covers the retry line of this
        // write alone.
        LogCapture log;
        EXPECT_THROW(awaitTask(store->update([](GlobalSettings& s) { s.excludedBundleIDs = {QStringLiteral("org.example.A")}; })),
                     GlobalSettingsStore::WriteFailed);
        EXPECT_EQ(log.countContaining(QStringLiteral("; trying again")), settling ? 1 : 0);
        // The settling round fails twice but still leaves one entry, not one per attempt.
        ASSERT_EQ(store->failedWrites().size(), 1);
        EXPECT_TRUE(store->failedWrites().front().startsWith(QStringLiteral("settings ("))) << qPrintable(store->failedWrites().front());
        QFile::remove(blocked);
        // A write that succeeds empties the list, even though it stores B and not the A that
        // failed.
        awaitTask(store->update([](GlobalSettings& s) { s.excludedBundleIDs = {QStringLiteral("org.example.B")}; }));
        EXPECT_EQ(store->failedWrites(), QStringList{}) << "a write stored since";
    }
}

// The keys' file cannot be written (a folder stands where it belongs): the look stays as stored, in
// the suite's memory too, which would otherwise write it with the next change of any key.
TEST(GlobalSettingsStore, AKeyChangeThatCannotBeWrittenLeavesTheSuiteAsStored) {
    Fixture f;
    // A suite name of its own keeps the folder made below away from the suite the other tests use.
    f.defaults = UserDefaults(QStringLiteral("settings-test-blocked"));
    ASSERT_TRUE(QDir().mkpath(f.defaults.filePath()));
    auto store = f.store();
    EXPECT_THROW(awaitTask(store->update([](GlobalSettings& s) {
                     RingAppearance::Fields ring = s.ringAppearance.fields();
                     ring.ringScale = 0.9;
                     s.ringAppearance = RingAppearance(ring);
                 })),
                 GlobalSettingsStore::WriteFailed);
    EXPECT_EQ(awaitTask(store->current()).ringAppearance.ringScale(), 1.0);
    // Both the store and the suite answer 1.0, the scale before the attempt, and not the refused
    // 0.9.
    EXPECT_EQ(f.defaults.doubleValue(QStringLiteral("globalSettings.ring.ringScale")), 1.0);
}

// Updates started together (sliders and switches of one pane) each apply to the settings the one
// before left; the store's thread really suspends every one of them.
TEST(GlobalSettingsStore, OverlappingUpdatesAllCount) {
    Fixture f;
    auto store = f.store();
    // The three updates are started before the first is awaited. If each worked on a copy of the
    // settings taken at its start, the last to finish would undo the other two; the checks below
    // find the three changes together.
    auto sound = store->update([](GlobalSettings& s) { s.soundEnabled = false; });
    auto press = store->update([](GlobalSettings& s) { s.longPressDurationMS = 450; });
    auto excluded = store->update([](GlobalSettings& s) { s.excludedBundleIDs.push_back(QStringLiteral("org.example.A")); });
    awaitTask(std::move(sound));
    awaitTask(std::move(press));
    awaitTask(std::move(excluded));

    const GlobalSettings current = awaitTask(store->current());
    EXPECT_FALSE(current.soundEnabled);
    EXPECT_EQ(current.longPressDurationMS, 450);
    EXPECT_EQ(current.excludedBundleIDs, std::vector{QStringLiteral("org.example.A")});
    EXPECT_EQ(awaitTask(f.store()->current()), current) << "and so is what was written";
}
