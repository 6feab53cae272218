/*
 * Checks the two services that end in a posted key: one sends a stored key combination, the other
 * puts text on the clipboard and then posts the paste combination that suits the window in front.
 * A fake poster records what was sent and can be told to fail. Its hook runs at the moment of
 * posting, so the tests can prove what had already happened by then, such as a written log line or
 * a filled clipboard. Failures are expected to reach the caller as a key combination error.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Core/Services/Implementations/CGEventPostService.hpp"
#include "Core/Services/Implementations/PasteboardTextInputService.hpp"
#include "Platform/Fake/FakeClipboard.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeKeyEventPoster.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tessarune;

namespace {

using Posted = FakeKeyEventPoster::Posted;

// Compared as a whole message, so a change of wording in the service has to be made here too. The
// id at its end must match the one the tests pass as their target.
const QString bundleIDLine = u"post(_:to:.bundleID) — v0.1 では frontmost と同等動作 bundleID=com.example.editor"_qs;

// Runs the task to its end and expects the creation error. An exception of another type is not
// caught here and fails the test by leaving it.
void expectCreationFailure(QCoro::Task<>&& task) {
    try {
        test::awaitTask(std::move(task));
        // Reached only when the await did not throw. It records a failure without throwing, so the
        // handler below does not see it.
        ADD_FAILURE() << "no error";
    } catch (const KeyComboError& error) {
        EXPECT_EQ(error.kind(), KeyComboError::Kind::cgEventCreationFailed);
    }
}

} // namespace

TEST(CGEventPostServiceTest, PostsTheKeyWithTheStoredFlagsUnchanged) {
    // The combination with all 64 bits set would show any masking or narrowing of the flags, and
    // the one with zero shows that none are added.
    const KeyCombo combos[] = {
        {0, 0x100000},                          // Command-A
        {0, 0x120000 | 0x10000 | 0x800 | 0x8}, // Caps Lock and stray bits stay
        {9, 0xFFFFFFFFFFFFFFFFull},
        {49, 0},
    };
    for (const KeyCombo& combo : combos) {
        auto poster = std::make_shared<FakeKeyEventPoster>();
        LogCapture log;
        // The temporary service lives until the end of this statement, so the await has to stay in
        // it. A task kept in a variable would outlive the service it came from.
        test::awaitTask(CGEventPostService(poster).post(combo, PostTarget::frontmost()));
        EXPECT_EQ(poster->posted, (std::vector<Posted>{{combo.keyCode(), combo.modifiersRaw()}}))
            << combo.keyCode() << " " << combo.modifiersRaw();
        // The line about the target belongs to named applications only; a post to the front window
        // must not write it.
        EXPECT_EQ(log.countContaining(u"post(_:to:"_qs), 0);
    }
}

TEST(CGEventPostServiceTest, ANamedApplicationIsLoggedThenTheKeyGoesToTheFocusedWindow) {
    auto poster = std::make_shared<FakeKeyEventPoster>();
    LogCapture log;
    // Starts at -1 so that a hook that never ran is told apart from one that ran before the line
    // was logged.
    int linesWhenPosted = -1;
    poster->onPost = [&](const Posted&) { linesWhenPosted = log.count(bundleIDLine, u"cgeventpost"_qs); };

    test::awaitTask(CGEventPostService(poster).post(KeyCombo(1, 0x100000), PostTarget::bundleID(u"com.example.editor"_qs)));

    EXPECT_EQ(poster->posted, (std::vector<Posted>{{1, 0x100000}}));
    EXPECT_EQ(linesWhenPosted, 1);
    // Must be an assertion that stops the test, because the search result below is dereferenced
    // without a check for the end.
    ASSERT_EQ(log.count(bundleIDLine), 1);
    const auto entries = log.entries();
    const auto line = std::find_if(entries.begin(), entries.end(), [](const LogEntry& e) { return e.message == bundleIDLine; });
    EXPECT_EQ(line->type, QtInfoMsg);
    // Only the end of the category is fixed here, so its leading part may change without breaking
    // the test.
    EXPECT_TRUE(line->category.endsWith(u".cgeventpost"_qs)) << line->category.toStdString();
}

TEST(CGEventPostServiceTest, APosterThatCannotPostFailsTheCall) {
    // Both kinds of target must report the failure; logging the named application first does not
    // hide it.
    for (const PostTarget& target : {PostTarget::frontmost(), PostTarget::bundleID(u"com.example.editor"_qs)}) {
        auto poster = std::make_shared<FakeKeyEventPoster>();
        poster->failing = true;
        expectCreationFailure(CGEventPostService(poster).post(KeyCombo(0, 0x100000), target));
        EXPECT_TRUE(poster->posted.empty());
    }
}

namespace {

constexpr Posted commandV{9, 0x100000};
constexpr Posted shiftInsert{114, 0x20000}; // the Help key's code, posted as Insert

// The service over fakes, with the window in front (if any) and the desktop entries to match it.
struct TextInputRig {
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeKeyEventPoster> poster = std::make_shared<FakeKeyEventPoster>();
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeDesktopAppIndex> applications = std::make_shared<FakeDesktopAppIndex>();

    // Replaces the window list and makes its one window active. Window id 7 and the active id have
    // to agree, or there would be no window in front.
    void front(const QString& wmInstance, const QString& wmClass) {
        windows->windows = {WindowInfo{7, 4242, wmInstance, wmClass}};
        windows->activeId = 7;
    }
    // Adds to the entries instead of replacing them. The window class is what ties an entry to the
    // window set by the function above.
    void entry(const QString& id, const QString& wmClass, const QStringList& categories) {
        DesktopEntry entry;
        entry.id = id;
        entry.name = id;
        entry.startupWMClass = wmClass;
        entry.categories = categories;
        applications->scriptedEntries.push_back(entry);
    }
    // Builds a new service on each call over the same fakes, so state lasts between calls only in
    // the fakes.
    PasteboardTextInputService service() { return PasteboardTextInputService(clipboard, poster, windows, applications); }
};

} // namespace

TEST(PasteboardTextInputServiceTest, TerminalEmulatorsPasteWithShiftInsertEverythingElseWithCommandV) {
    struct Case {
        const char* name;
        QStringList categories;
        QString wmInstance;
        QString wmClass;
        KeyCombo expected;
    };
    const KeyCombo insert(shiftInsert.keyCode, shiftInsert.flags);
    const KeyCombo v(commandV.keyCode, commandV.flags);
    // Either the entry's category or a known window name is enough for Shift-Insert, so an entry
    // that does not mention a terminal falls back to the window's own names. Matches are on the
    // full text: "terminalemulator" in lower case and "xterm-viewer" both get Command-V. The
    // instance and the class are tried separately, which is why an xterm renamed to "work" is
    // still recognised.
    const std::vector<Case> cases = {
        {"entry says terminal", {u"GTK"_qs, u"System"_qs, u"TerminalEmulator"_qs}, u"myterm"_qs, u"MyTerm"_qs, insert},
        {"xterm by class", {}, u"xterm"_qs, u"XTerm"_qs, insert},
        {"renamed xterm by class name", {}, u"work"_qs, u"XTerm"_qs, insert},
        {"gnome terminal by instance", {}, u"gnome-terminal-server"_qs, u"Gnome-terminal"_qs, insert},
        {"urxvt", {}, u"urxvt"_qs, u"URxvt"_qs, insert},
        {"kitty", {}, u"kitty"_qs, u"kitty"_qs, insert},
        {"known class, entry silent", {u"System"_qs}, u"konsole"_qs, u"konsole"_qs, insert},
        {"editor entry", {u"Utility"_qs, u"TextEditor"_qs}, u"gedit"_qs, u"Gedit"_qs, v},
        {"category differs in case", {u"terminalemulator"_qs}, u"app"_qs, u"App"_qs, v},
        {"class only starts like a terminal", {}, u"xterm-viewer"_qs, u"XtermViewer"_qs, v},
        {"nothing known", {}, QString(), QString(), v},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasteboardTextInputService::pasteCombo(c.categories, c.wmInstance, c.wmClass), c.expected) << c.name;
    }
}

// Both clipboards matter because terminals such as xterm paste the selection on Shift-Insert,
// while other programs paste the ordinary clipboard.
TEST(PasteboardTextInputServiceTest, PutsTheTextOnBothClipboardsThenPastesTheWayTheWindowInFrontDoes) {
    struct Case {
        const char* name;
        std::function<void(TextInputRig&)> arrange;
        Posted expected;
    };
    const std::vector<Case> cases = {
        {"terminal by its entry",
         [](TextInputRig& rig) {
             rig.entry(u"org.example.Term"_qs, u"Term"_qs, {u"System"_qs, u"TerminalEmulator"_qs});
             rig.front(u"term"_qs, u"Term"_qs);
         },
         shiftInsert},
        {"terminal by its class, no entry", [](TextInputRig& rig) { rig.front(u"xterm"_qs, u"XTerm"_qs); }, shiftInsert},
        {"editor by its entry",
         [](TextInputRig& rig) {
             rig.entry(u"org.example.Edit"_qs, u"Edit"_qs, {u"Utility"_qs});
             rig.front(u"edit"_qs, u"Edit"_qs);
         },
         commandV},
        {"no window in front", [](TextInputRig&) {}, commandV},
    };
    for (const Case& c : cases) {
        // The empty text is not skipped: it too replaces the earlier content and is followed by a
        // paste.
        for (const QString& text : {u"日本語 ü\nline"_qs, QString()}) {
            TextInputRig rig;
            c.arrange(rig);
            rig.clipboard->content = u"earlier"_qs;
            // Left without a value until the hook runs, so an empty text that was pasted differs
            // from a post that never took place.
            std::optional<QString> clipboardWhenPosted;
            std::optional<QString> selectionWhenPosted;
            // Takes the contents at the moment of posting. Text written only afterwards would be
            // missed by the program that receives the key.
            rig.poster->onPost = [&](const Posted&) {
                clipboardWhenPosted = rig.clipboard->content;
                selectionWhenPosted = rig.clipboard->selection;
            };

            test::awaitTask(rig.service().input(text));

            EXPECT_EQ(rig.poster->posted, (std::vector<Posted>{c.expected})) << c.name;
            EXPECT_EQ(clipboardWhenPosted, text) << c.name;
            EXPECT_EQ(selectionWhenPosted, text) << c.name;
            // The text stays; nothing of the earlier content comes back.
            EXPECT_EQ(rig.clipboard->content, text) << c.name;
            // A single write fills both clipboards. A second one would mean the earlier content
            // had been put back.
            EXPECT_EQ(rig.clipboard->writeCount, 1) << c.name;
        }
    }
}

TEST(PasteboardTextInputServiceTest, AFailedPasteLeavesTheTextOnTheClipboard) {
    TextInputRig rig;
    rig.clipboard->content = u"earlier"_qs;
    rig.poster->failing = true;

    // The text is written before the key is posted and is not rolled back, so the user can still
    // paste it by hand.
    expectCreationFailure(rig.service().input(u"hello"_qs));

    EXPECT_EQ(rig.clipboard->content, u"hello"_qs);
    EXPECT_TRUE(rig.poster->posted.empty());
}
