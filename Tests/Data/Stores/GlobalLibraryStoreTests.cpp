/*
 * Checks the pure edit functions on a library value and the store that keeps such a library in a
 * JSON file. The edits change the library in place and return whether there is something to write;
 * each change of groups also brings the group order in line with the groups in use. The store
 * tests cover a missing file, contents that do not decode and a write that fails, and they reopen
 * the file with a new store to see what was really saved.
 */
#include "Data/Stores/GlobalLibraryEdits.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

QString libraryPath() {
    return test::TemporaryXdgFolders::root() + QStringLiteral("/data/Tessarune/") + GlobalLibraryStore::fileName;
}



QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

SavedAction action(int n, std::optional<QString> group = std::nullopt) {
    return SavedAction(uuid(n), QStringLiteral("action %1").arg(n), Action::text(QStringLiteral("t%1").arg(n)),
                       std::move(group));
}

// Trigger ids start above 100, so trigger(1) has id 101 and differs from action(1).
SavedTrigger trigger(int n) {
    return SavedTrigger(uuid(100 + n), QStringLiteral("trigger %1").arg(n), TriggerKind::mouse(2, 0),
                        OperationMode::click);
}

std::vector<QString> texts(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) {
        out.push_back(QString::fromUtf8(s));
    }
    return out;
}

// Numbers the actions from 1 in list order. A null pointer stands for an action without a group,
// which is different from a blank group name.
std::vector<SavedAction> actionsInGroups(std::initializer_list<const char*> groups) {
    std::vector<SavedAction> out;
    int n = 0;
    for (const char* g : groups) {
        out.push_back(action(++n, g ? std::optional(QString::fromUtf8(g)) : std::nullopt));
    }
    return out;
}

} // namespace

TEST(GlobalLibraryEdits, GroupNamesAreTrimmedOfSpacesAndTabsOnly) {
    EXPECT_EQ(GlobalLibraryEdits::normGroup(QStringLiteral("  Work  ")), QStringLiteral("Work"));
    // The ideographic space U+3000 and the no-break space U+00A0 count as spaces, but the line
    // breaks in the next check stay. QString::trimmed would remove those too.
    EXPECT_EQ(GlobalLibraryEdits::normGroup(QStringLiteral("\u3000\t仕事\u00A0")), QStringLiteral("仕事"));
    EXPECT_EQ(GlobalLibraryEdits::normGroup(QStringLiteral("\nWork\n")), QStringLiteral("\nWork\n"));
    // A name of nothing but blanks is no group at all, the same result as for a missing name.
    EXPECT_EQ(GlobalLibraryEdits::normGroup(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_EQ(GlobalLibraryEdits::normGroup(std::nullopt), std::nullopt);
}

TEST(GlobalLibraryEdits, GroupOrderFollowsTheGroupsInUse) {
    struct Case {
        std::vector<QString> order;
        std::vector<SavedAction> actions;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases{
        {texts({"B", "A", "X"}), actionsInGroups({"C", "A", "B"}), texts({"B", "A", "C"})},
        {texts({"A", "A", "Z"}), actionsInGroups({"A", "B"}), texts({"A", "B"})},
        {texts({" A"}), actionsInGroups({" A "}), texts({"A"})},
        {texts({"Cafe\u0301"}), actionsInGroups({"Caf\u00e9"}), texts({"Cafe\u0301"})},
        {texts({"a"}), actionsInGroups({"A", nullptr, "  "}), texts({"A"})},
    };
    // Names already in the order keep their place if an action uses them, and new ones follow in
    // the order of the actions. In the first case X is unused and dropped, B and A stay, and C is
    // appended. Repeats and outer spaces go. The two spellings of the accented name count as one,
    // and the spelling in the order wins. Upper and lower case differ, so "a" gives way to "A".
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalLibraryEdits::recomputeOrder(c.order, c.actions), c.expected);
    }
}

// Loading alone never creates the file; only the save does, including the folders above it.
TEST(GlobalLibraryStore, MissingFileGivesTheEmptyLibraryAndTheFirstSaveCreatesTheFile) {
    GlobalLibraryStore store(libraryPath());
    EXPECT_EQ(awaitTask(store.load()), GlobalLibrary::empty);
    EXPECT_FALSE(QFile::exists(libraryPath()));
    const GlobalLibrary library{{trigger(1)}, {}, {}};
    awaitTask(store.save(library));
    const JsonValue stored = parseJson(test::readFile(libraryPath()));
    EXPECT_EQ(stored, (JsonValue{{"savedTriggers", {trigger(1).toJson()}},
                                 {"savedActions", JsonValue::array()},
                                 {"actionGroupOrder", JsonValue::array()}}));
    // Checks the key order in the raw text, which the parsed comparison above cannot show. Both
    // keys are known to be present by now, so indexOf does not return -1.
    EXPECT_LT(test::readFile(libraryPath()).indexOf("actionGroupOrder"), test::readFile(libraryPath()).indexOf("savedActions"));

    GlobalLibraryStore reopened(libraryPath());
    EXPECT_EQ(awaitTask(reopened.load()), library);
}

TEST(GlobalLibraryStore, FileContentsThatDoNotReadGiveTheEmptyLibrary) {
    // The last text is valid JSON with an action that has only an id and a name, so one incomplete
    // entry is enough to make the whole library read as empty.
    for (const QByteArray& bytes : {QByteArray("{}"), QByteArray("not json"), QByteArray("[]"),
                                    QByteArray(R"({"savedActions":[{"id":"00000000-0000-0000-0000-000000000001","name":"x"}]})")}) {
        SCOPED_TRACE(bytes.toStdString());
        test::writeFile(libraryPath(), bytes);
        GlobalLibraryStore store(libraryPath());
        EXPECT_EQ(awaitTask(store.load()), GlobalLibrary::empty);
        EXPECT_EQ(test::readFile(libraryPath()), bytes) << "loading leaves the file alone";
    }
    // The last one is set aside when the store first writes.
    GlobalLibraryStore store(libraryPath());
    // The file still holds that last text, because the loop writes its cases in turn and loading
    // does not alter them. The save moves it to the backup name before the new library takes its
    // place.
    awaitTask(store.save(GlobalLibrary{{}, {action(1)}, {}}));
    EXPECT_TRUE(QFile::exists(libraryPath() + QStringLiteral(".corrupt-backup")));
    EXPECT_EQ(awaitTask(GlobalLibraryStore(libraryPath()).load()).savedActions.size(), 1u);
}

TEST(GlobalLibraryEdits, AddReplacesInPlaceOrAppendsAndRemoveWritesEvenWhenNothingMatched) {
    GlobalLibrary library;
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(GlobalLibraryEdits::addAction(library, action(n)));
    }
    // Has the id of action 2 but another name. The id decides the match, so the entry is replaced
    // at index 1 and the count stays at three.
    SavedAction changed = action(2);
    changed.setName(QStringLiteral("renamed"));
    GlobalLibraryEdits::addAction(library, changed);
    ASSERT_EQ(library.savedActions.size(), 3u);
    EXPECT_EQ(library.savedActions[1].name(), QStringLiteral("renamed"));

    GlobalLibraryEdits::addTrigger(library, trigger(1));
    EXPECT_TRUE(GlobalLibraryEdits::removeTrigger(library, uuid(999))) << "written with unchanged content";
    EXPECT_EQ(library.savedTriggers.size(), 1u);

    GlobalLibraryEdits::removeAction(library, uuid(1));
    EXPECT_EQ(library.savedActions.size(), 2u);
}

TEST(GlobalLibraryEdits, GroupOperations) {
    GlobalLibrary library;
    // Adding keeps the action's group text untouched but lists the trimmed name in the order,
    // whereas setActionGroup below trims the action's group as well.
    GlobalLibraryEdits::addAction(library, action(1, QStringLiteral("  Work  ")));
    EXPECT_EQ(library.savedActions[0].group(), QStringLiteral("  Work  ")) << "stored as given";
    EXPECT_EQ(library.actionGroupOrder, texts({"Work"}));

    GlobalLibraryEdits::setActionGroup(library, uuid(1), QStringLiteral("  Work  "));
    EXPECT_EQ(library.savedActions[0].group(), QStringLiteral("Work"));
    GlobalLibraryEdits::setActionGroup(library, uuid(1), QStringLiteral("   "));
    EXPECT_EQ(library.savedActions[0].group(), std::nullopt);
    EXPECT_TRUE(library.actionGroupOrder.empty());

    // Groups A, B, C in the order A, C, B.
    const GlobalLibrary abc{{}, actionsInGroups({"A", "B", "C"}), texts({"A", "C", "B"})};
    library = abc;
    // B already exists, so this merges the two groups: A loses its place and B keeps its own,
    // giving C, B.
    GlobalLibraryEdits::renameActionGroup(library, QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_EQ(library.actionGroupOrder, texts({"C", "B"}));
    EXPECT_EQ(library.savedActions[0].group(), QStringLiteral("B"));

    library = abc;
    // D is new, so it takes over A's place at the front instead of being appended.
    GlobalLibraryEdits::renameActionGroup(library, QStringLiteral("A"), QStringLiteral("D"));
    EXPECT_EQ(library.actionGroupOrder, texts({"D", "C", "B"}));

    // Renaming to a blank name dissolves the group: its action is left without one and D
    // disappears from the order.
    GlobalLibraryEdits::renameActionGroup(library, QStringLiteral("D"), QStringLiteral(" "));
    EXPECT_EQ(library.savedActions[0].group(), std::nullopt);
    EXPECT_EQ(library.actionGroupOrder, texts({"C", "B"}));

    // The given name is trimmed before it is matched. Action 3 was the last in C, so only B
    // remains.
    GlobalLibraryEdits::dissolveActionGroup(library, QStringLiteral(" C "));
    EXPECT_EQ(library.savedActions[2].group(), std::nullopt);
    EXPECT_EQ(library.actionGroupOrder, texts({"B"}));

    // Z has no actions and the second B is a repeat, so both are dropped. The order can never list
    // a group that is not in use.
    GlobalLibraryEdits::setActionGroupOrder(library, texts({"Z", "B", "B"}));
    EXPECT_EQ(library.actionGroupOrder, texts({"B"}));
}

TEST(GlobalLibraryEdits, NoOpsReportNothingToWrite) {
    GlobalLibrary library{{}, {action(1, QStringLiteral("A"))}, texts({"A"})};
    // Kept to show that a false result also means the library was not touched.
    const GlobalLibrary before = library;
    EXPECT_FALSE(GlobalLibraryEdits::setActionGroup(library, uuid(42), QStringLiteral("B")));
    EXPECT_FALSE(GlobalLibraryEdits::renameActionGroup(library, QStringLiteral("  "), QStringLiteral("B")));
    EXPECT_FALSE(GlobalLibraryEdits::dissolveActionGroup(library, QString()));
    EXPECT_EQ(library, before);
}

TEST(GlobalLibraryStore, FailedWriteLeavesTheStoresCopyAsStored) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/blocked");
    // A plain file at the folder's path means the folder cannot be created, so the save has to
    // throw.
    test::writeFile(folder, "a file where the folder belongs");
    const QString path = folder + u'/' + GlobalLibraryStore::fileName;
    GlobalLibraryStore store(path);
    EXPECT_THROW(awaitTask(store.save(GlobalLibrary{{}, {action(1, QStringLiteral("A"))}, {}})),
                 SettingsPersistenceError);
    // The same store is asked again: it must answer from what is stored, not from the library it
    // failed to write.
    EXPECT_EQ(awaitTask(store.load()), GlobalLibrary::empty) << "the failed change is not kept";

    QFile::remove(folder);
    // Saved through the store that failed before, then read with a new one, so anything left over
    // from the failed save would show in the file.
    awaitTask(store.save(GlobalLibrary{{trigger(1)}, {}, {}}));
    const GlobalLibrary reread = awaitTask(GlobalLibraryStore(path).load());
    EXPECT_TRUE(reread.savedActions.empty()) << "the next write does not save the earlier failed change";
    EXPECT_EQ(reread.savedTriggers.size(), 1u);
}
