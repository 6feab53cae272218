/*
 * Exercises the self-tests the application can run at start-up: choosing one from the arguments,
 * the item tables they show, and the runs that send a key, seed the board or open the ring. The
 * runs work on Editor, a scripted desktop whose executor opens windows or fails on request, and
 * are judged by their exit status and the exact lines they write. A last test searches the texts
 * of the starter menus and rings for names that do not belong on Linux and saves two rings as
 * pictures.
 */
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/Settings/Panes/AppearancePreviewController.hpp"
#include "Support/TestArtifacts.hpp"
#include "Data/Stores/ScriptableBoardStore.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/SelfTests.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "Utilities/TestAppClock.hpp"

#include <QPromise>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessarune;
using Kind = SelfTestChoice::Kind;
using Items = SelfTestChoice::RingItems;

// The order of the arguments does not matter, only their rank: keystroke beats seeding, and
// seeding beats the ring.
TEST(SelfTestChoice, ArgumentPrecedence) {
    struct Case {
        QStringList arguments;
        std::optional<SelfTestChoice> choice;
    };
    const auto args = [](std::initializer_list<const char*> list) {
        // The program path comes first, as in a real argument list, so args({}) still holds one
        // entry and must give no choice.
        QStringList result{QStringLiteral("/usr/bin/tessarune")};
        for (const char* a : list) {
            result << QString::fromLatin1(a);
        }
        return result;
    };
    // Ring items have a rank as well: empty over sparse over default seed, with the sample when
    // none is named. These words select nothing without the ring argument, and arguments match
    // exactly, so other capitals, "=1" or an added "s" are not recognised.
    const std::vector<Case> cases{
        {args({}), std::nullopt},
        {args({"--self-test-ring", "--self-test-keystroke"}), SelfTestChoice{Kind::keystroke}},
        {args({"--seed-default-board", "--self-test-keystroke"}), SelfTestChoice{Kind::keystroke}},
        {args({"--self-test-ring", "--seed-default-board"}), SelfTestChoice{Kind::seedDefaultBoard}},
        {args({"--self-test-ring"}), SelfTestChoice{Kind::ring, Items::sample}},
        {args({"--default-seed", "--sparse", "--self-test-ring", "--empty"}), SelfTestChoice{Kind::ring, Items::empty}},
        {args({"--default-seed", "--self-test-ring", "--sparse"}), SelfTestChoice{Kind::ring, Items::sparse}},
        {args({"--self-test-ring", "--default-seed"}), SelfTestChoice{Kind::ring, Items::defaultSeed}},
        {args({"--sparse", "--empty"}), std::nullopt},
        {args({"--Self-Test-Ring"}), std::nullopt},
        {args({"--self-test-ring=1"}), std::nullopt},
        {args({"--self-test-keystrokes"}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        EXPECT_EQ(SelfTestChoice::parse(c.arguments), c.choice);
    }
}

// The sizes are asserted, not just expected, because the check below reads index 10 and must not
// run on a shorter table.
TEST(SelfTests, SampleTablesAndRingItems) {
    ASSERT_EQ(SelfTests::starterItems().size(), 11u);
    ASSERT_EQ(SelfTests::sampleItems().size(), 12u);
    EXPECT_EQ(SelfTests::starterItems()[10].action, Action::keystroke(KeyCombo(45, 0x100000)));
    QStringList sparse;
    // Compares titles in order, so moving an item in the sparse ring fails here just as replacing
    // one does.
    for (const MenuItem& item : SelfTests::ringItems(Items::sparse)) {
        sparse << item.title;
    }
    EXPECT_EQ(sparse, (QStringList{QStringLiteral("スクショ"), QStringLiteral("Ctrl+K"), QStringLiteral("署名"), QStringLiteral("スリープ")}));
    EXPECT_TRUE(SelfTests::ringItems(Items::empty).empty());
    // An empty ring has nothing to hover, which is told by an empty optional rather than by 0, a
    // valid position that the sparse ring uses.
    EXPECT_EQ(SelfTests::hoverOrder(Items::empty), std::nullopt);
    EXPECT_EQ(SelfTests::hoverOrder(Items::sparse), 0);
    EXPECT_EQ(SelfTests::hoverOrder(Items::defaultSeed), 2);
    EXPECT_FALSE(SelfTests::ringItems(Items::defaultSeed).empty());
    // Two calls give different ids, so an id taken from one call cannot be looked up in the list
    // of another.
    EXPECT_NE(SelfTests::defaultSeedMainMenuItems().front().id(), SelfTests::defaultSeedMainMenuItems().front().id())
        << "a new profile on every read";
}

namespace {

// The callbacks handed out by tests() capture this, so an Editor must outlive its SelfTests and
// stay in place. Flags and failures are set before tests() is called.
struct Editor {
    FakeWindowSystem windows;
    FakeDesktopAppIndex apps;
    TestAppClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
    std::unique_ptr<BoardsController> boards = std::make_unique<BoardsController>();
    std::shared_ptr<test::ScriptableBoardStore> boardStore = std::make_shared<test::ScriptableBoardStore>();
    test::RecordingRingRuntime runtime;
    QStringList lines;
    std::vector<Action> executed;
    std::optional<ActionExecutorError> keyFailure;
    // When false, the key is accepted without error but no window follows, which is the case the
    // window count has to catch.
    bool keyOpensWindow = true;
    bool boardsAvailable = true;

    // The window class "test-editor" is what ties the desktop entry to the windows made in
    // execute; its id and name do not match them. Change one and the other must follow.
    Editor() {
        DesktopEntry entry;
        entry.id = QStringLiteral("org.gnome.TextEditor");
        entry.name = QStringLiteral("Text Editor");
        entry.startupWMClass = QStringLiteral("test-editor");
        apps.scriptedEntries = {entry};
        boards->setup(boardStore);
    }

    // Plays both steps of the keystroke test. The launch adds window 10, giving windows_before=1;
    // any later action counts as the key and adds window 11, giving windows_after=2.
    QCoro::Task<> execute(Action action, std::optional<CapturedTarget>) {
        executed.push_back(action);
        if (action.kind() == Action::Kind::appLaunch) {
            windows.windows.push_back(WindowInfo{10, 77, QStringLiteral("test-editor"), QStringLiteral("test-editor")});
            // The launched window must also be in front, not merely exist, as the run reports
            // textedit_not_frontmost otherwise.
            windows.activeId = 10;
            co_return;
        }
        // Reached only after the launch has returned, so a scripted failure hits the key and never
        // the start of the editor. It throws before a window is added.
        const std::optional<ActionExecutorError> failure = keyFailure;
        if (failure) {
            throw *failure;
        }
        if (keyOpensWindow) {
            windows.windows.push_back(WindowInfo{11, 77, QStringLiteral("test-editor"), QStringLiteral("test-editor")});
        }
    }

    // Passes boardsAvailable along at this moment, so a test that plays a missing store changes
    // the flag beforehand.
    SelfTests tests() {
        return SelfTests({windows, apps, clock,
                          [this](Action a, std::optional<CapturedTarget> t) { return execute(std::move(a), t); }, *boards,
                          boardsAvailable, runtime, {}, [this](const QString& line) { lines << line; }});
    }
};

} // namespace

TEST(SelfTests, KeystrokeResultLinesAndStatuses) {
    struct Case {
        const char* name;
        std::function<void(Editor&)> prepare;
        QString line;
        int status;
    };
    const QString prefix = QStringLiteral("SELFTEST keystroke=cmdN target=TextEdit");
    // Status 0 is a pass, 1 a failure and 2 a run that was blocked from testing anything. The
    // counts show how far it got: none without an editor, only windows_before when the key throws,
    // both when the key was sent.
    const std::vector<Case> cases{
        {"a new window appears", {}, prefix + QStringLiteral(" windows_before=1 windows_after=2 result=PASS"), 0},
        {"no editor installed", [](Editor& e) { e.apps.scriptedEntries.clear(); },
         prefix + QStringLiteral(" result=BLOCKED reason=textedit_not_frontmost"), 2},
        {"posting not permitted",
         [](Editor& e) { e.keyFailure = ActionExecutorError(ActionExecutorError::Kind::accessibilityDenied); },
         prefix + QStringLiteral(" windows_before=1 result=BLOCKED reason=postevent_denied"), 2},
        {"secure input", [](Editor& e) { e.keyFailure = ActionExecutorError(ActionExecutorError::Kind::secureInputActive); },
         prefix + QStringLiteral(" windows_before=1 result=BLOCKED reason=secure_input"), 2},
        {"another failure", [](Editor& e) { e.keyFailure = ActionExecutorError(ActionExecutorError::Kind::targetNotFrontmost); },
         prefix + QStringLiteral(" windows_before=1 result=FAIL reason=targetNotFrontmost"), 1},
        {"no window appears", [](Editor& e) { e.keyOpensWindow = false; },
         prefix + QStringLiteral(" windows_before=1 windows_after=1 result=FAIL reason=keystroke_did_not_open_window"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor;
        // The first row has no preparation, and calling an empty std::function would throw.
        if (c.prepare) {
            c.prepare(editor);
        }
        SelfTests tests = editor.tests();
        EXPECT_EQ(test::awaitTask(tests.run(SelfTestChoice{Kind::keystroke})), c.status);
        // Comparing with a list of one also proves that each run writes a single line, whatever
        // its outcome.
        EXPECT_EQ(editor.lines, QStringList{c.line});
    }

    // The key is ⌘N sent to the editor.
    Editor editor;
    SelfTests tests = editor.tests();
    test::awaitTask(tests.run(SelfTestChoice{Kind::keystroke}));
    // Asserted before indexing: one launch, then one key, and nothing else is executed.
    ASSERT_EQ(editor.executed.size(), 2u);
    EXPECT_EQ(editor.executed[0], Action::appLaunch(QStringLiteral("org.gnome.TextEditor")));
    EXPECT_EQ(editor.executed[1], Action::keystroke(KeyCombo(45, 0x100000)));
}

// Run at start-up, the test meets desktop entries still being read: it looks the editor up once they are.
TEST(SelfTests, TheEditorIsLookedUpOnceTheDesktopEntriesAreRead) {
    Editor editor;
    const std::vector<DesktopEntry> entries = editor.apps.scriptedEntries;
    // Starts out like the "no editor installed" row, so a run that did not wait would end with
    // status 2 instead of 0.
    editor.apps.scriptedEntries.clear();
    QPromise<void> reading;
    // Marks the future as running before it is handed over, so there is an unfinished reading for
    // the run to wait on.
    reading.start();
    editor.apps.firstReading = reading.future();
    QObject reader; // goes before what the reading touches
    QTimer::singleShot(20, &reader, [&] {
        // The entries go back before the promise is finished; in the other order a waiter could
        // wake and still find the list empty.
        editor.apps.scriptedEntries = entries;
        reading.finish();
    });
    SelfTests tests = editor.tests();
    EXPECT_EQ(test::awaitTask(tests.run(SelfTestChoice{Kind::keystroke})), 0);
    EXPECT_EQ(editor.lines, QStringList{QStringLiteral("SELFTEST keystroke=cmdN target=TextEdit windows_before=1 "
                                                       "windows_after=2 result=PASS")});
}

TEST(SelfTests, SeedingTheBoardAndTheRing) {
    Editor editor;
    SelfTests tests = editor.tests();
    EXPECT_EQ(test::awaitTask(tests.run(SelfTestChoice{Kind::seedDefaultBoard})), 0);
    // Runs again on the same board: before=11 after=11 shows that seeding a filled board adds no
    // duplicates.
    EXPECT_EQ(test::awaitTask(tests.run(SelfTestChoice{Kind::seedDefaultBoard})), 0);
    const QString titles = QStringLiteral("Arc,Cursor,Obsidian,Writer,Builder,Spotify,Discord,ファイル,Today,Tasks,新規");
    EXPECT_EQ(editor.lines, (QStringList{QStringLiteral("SEED result=OK before=0 after=11 titles=[") + titles + QLatin1Char(']'),
                                         QStringLiteral("SEED result=OK before=11 after=11 titles=[") + titles + QLatin1Char(']')}));

    // A separate Editor, so its single line is not mixed with the two from seeding. Without a
    // store the run ends with status 1 and no counts.
    Editor without;
    without.boardsAvailable = false;
    SelfTests failing = without.tests();
    EXPECT_EQ(test::awaitTask(failing.run(SelfTestChoice{Kind::seedDefaultBoard})), 1);
    EXPECT_EQ(without.lines, QStringList{QStringLiteral("SEED result=FAIL reason=store_unavailable")});

    EXPECT_EQ(test::awaitTask(tests.run(SelfTestChoice{Kind::ring, Items::sparse})), 0);
    // Looks only at the last call: the four sparse items shown under the name Global.
    EXPECT_EQ(editor.runtime.calls.last(), QStringLiteral("show 4 Global 200"));
    EXPECT_EQ(editor.lines.size(), 2) << "the ring self-test writes nothing";
}

// What a Linux user sees first (the starter menus, the appearance preview, the self-test rings)
// names no program of the other platform and shows no command-key symbol.
TEST(StarterTexts, NameNoProgramOfTheOtherPlatform) {
    // Compared without regard to case and as parts of a title, so ".app" also catches a file name.
    // The last entry is not ASCII, which is why the names are read as UTF-8 below.
    const char* const forbidden[] = {"Safari", "Finder", "Spotlight", "AeroSpace", "Notion", "Xcode", ".app", "⌘"};
    const MenusController::SeedResult seed = MenusController::makeDefaultProfile({});
    std::vector<std::pair<QString, std::vector<MenuItem>>> sources{
        {QStringLiteral("self-test starter ring"), SelfTests::starterItems()},
        {QStringLiteral("self-test sample ring"), SelfTests::sampleItems()},
        {QStringLiteral("appearance preview"), AppearancePreviewController::previewItems()},
    };
    for (const Menu& menu : seed.menus) {
        sources.emplace_back(QStringLiteral("starter menu ") + menu.name, menu.items);
    }
    // Three fixed lists plus the two menus of the default profile. A further starter menu changes
    // this number, and the check makes sure the loop has really seen it.
    ASSERT_EQ(sources.size(), 5u);
    for (const auto& [where, items] : sources) {
        // An empty list would pass every check below without testing anything.
        ASSERT_FALSE(items.empty()) << where.toStdString();
        for (const MenuItem& item : items) {
            for (const char* name : forbidden) {
                EXPECT_FALSE(item.title.contains(QString::fromUtf8(name), Qt::CaseInsensitive))
                    << where.toStdString() << ": " << item.title.toStdString();
            }
            // The symbol could also come in through an icon. An icon without such a name gives an
            // empty optional, which differs from "command" and passes.
            EXPECT_NE(item.icon.sfSymbolName(), std::optional(QStringLiteral("command")))
                << where.toStdString() << ": " << item.title.toStdString();
        }
    }

    // For people to look at: the starter ring and the self-test ring, with their titles.
    FakeDesktopAppIndex apps;
    // The ring is given the address of apps, so it is declared after it and destroyed first.
    LurelRingView ring;
    ring.resize(624, 624);
    ring.setIconSources({}, &apps);
    const std::pair<const char*, std::vector<MenuItem>> rings[] = {{"starter-ring", SelfTests::defaultSeedMainMenuItems()},
                                                                   {"selftest-starter-ring", SelfTests::starterItems()}};
    for (const auto& [name, items] : rings) {
        LurelRingContent content;
        content.items = items;
        for (MenuItem& item : content.items) {
            // Changes the copies held by content, so that titles are drawn whatever each item's
            // own setting is.
            item.labelDisplay = RingAppearance::LabelDisplay::iconAndText;
        }
        content.currentMode = QStringLiteral("Global");
        ring.setContent(content);
        QImage image(ring.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is filled first. Rendering with DrawChildren
        // alone leaves out the widget's background, and this grey stays visible behind the ring.
        image.fill(QColor(120, 128, 140));
        ring.render(&image, {}, {}, QWidget::DrawChildren);
        // Only the saving is checked; how the ring looks is left to whoever opens the picture.
        EXPECT_TRUE(image.save(test::artifactsDir() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
    }
}
