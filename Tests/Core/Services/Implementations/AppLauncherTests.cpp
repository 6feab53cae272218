/*
 * Runs AppLauncher against a fake desktop index, window system and process runner, so tests can
 * read what it asked for. A test scripts the entries and open windows, awaits launch(id), then
 * checks the recorded activation requests or detached starts. Expected failures go through
 * launchError, which turns the thrown error into a value. Program lookup still uses the real PATH
 * and file system, so some tests create files under the temporary root or replace PATH for a
 * while.
 */
#include "Core/Services/Implementations/AppLauncher.hpp"
#include "Core/Services/Implementations/AppLauncherError.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeProcessRunner.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/FakeTool.hpp"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// The id doubles as the name. The defaults describe an entry with no folder of its own that needs
// no terminal.
DesktopEntry makeEntry(const QString& id, const QString& exec, const QString& workingDirectory = {},
                       bool terminal = false) {
    DesktopEntry entry;
    entry.id = id;
    entry.name = id;
    entry.exec = exec;
    entry.workingDirectory = workingDirectory;
    entry.terminal = terminal;
    return entry;
}

// Replaces PATH for the whole process while the object lives, so it must be held in a named
// variable; a temporary would restore PATH at the end of its own statement.
class ScopedPath {
public:
    explicit ScopedPath(const QString& path)
        : m_saved(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(path));
    }
    ~ScopedPath() { qputenv("PATH", m_saved); }

private:
    // Kept as raw bytes, so the old value goes back without passing through a text conversion.
    QByteArray m_saved;
};

class AppLauncherTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeDesktopAppIndex> index = std::make_shared<FakeDesktopAppIndex>();
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    // Must stay below the three fakes: members are initialised in declaration order, and the
    // launcher takes them in its constructor. It shares them with the test, so entries scripted
    // later are still seen.
    AppLauncher launcher{index, windows, processes};
    QString dir = test::TemporaryXdgFolders::root();

    // Only AppLauncherError is caught; another exception type escapes and fails the test by
    // itself.
    AppLauncherError launchError(const QString& id) {
        try {
            test::awaitTask(launcher.launch(id));
        } catch (const AppLauncherError& error) {
            return error;
        }
        // ADD_FAILURE lets the function carry on and return a value, which FAIL would not allow
        // here. The placeholder id then makes the caller's comparisons fail as well.
        ADD_FAILURE() << "no error for " << id.toStdString();
        return AppLauncherError::appNotFound(u"<none>"_qs);
    }
};

} // namespace

TEST_F(AppLauncherTest, EmptyOrUnknownIdsAreNotFound) {
    // An entry under the empty id would start something if it were looked up.
    index->scriptedEntries = {makeEntry(QString(), u"/usr/bin/touch "_qs + dir + u"/empty-id"_qs)};
    EXPECT_EQ(launchError(QString()), AppLauncherError::appNotFound(QString()));
    EXPECT_EQ(launchError(u"org.example.Missing"_qs), AppLauncherError::appNotFound(u"org.example.Missing"_qs));
    EXPECT_TRUE(processes->detachedCalls.empty());
    EXPECT_TRUE(windows->activationRequests.empty());
}

TEST_F(AppLauncherTest, ARunningApplicationIsBroughtForwardInsteadOfStarted) {
    index->scriptedEntries = {makeEntry(u"org.example.Editor"_qs, u"/usr/bin/touch "_qs + dir + u"/second"_qs)};
    // Windows 1 and 3 belong to the same application and window 4 is active, so neither launch
    // below asks for something already in front.
    windows->windows = {{1, 100, u"editor"_qs, u"Editor"_qs}, {2, 200, u"term"_qs, u"Term"_qs},
                        {3, 100, u"editor"_qs, u"Editor"_qs}, {4, 300, u"other"_qs, u"Other"_qs}};
    index->applications = {{1, {u"org.example.Editor"_qs, std::nullopt}},
                           {2, {std::nullopt, u"/usr/bin/term"_qs}},
                           {3, {u"org.example.Editor"_qs, std::nullopt}},
                           {4, {u"org.example.Other"_qs, std::nullopt}}};
    windows->activeId = 4;

    test::awaitTask(launcher.launch(u"org.example.Editor"_qs));
    EXPECT_EQ(windows->activationRequests, std::vector<std::uint64_t>{3}); // the newest of its windows

    // An application known only by its executable is found by that key too.
    test::awaitTask(launcher.launch(u"exec:/usr/bin/term"_qs));
    // Requests accumulate over the test: 3 from the first launch, 2 from this one.
    EXPECT_EQ(windows->activationRequests, (std::vector<std::uint64_t>{3, 2}));

    EXPECT_TRUE(processes->detachedCalls.empty());

    // A refused activation surfaces as launchFailed with the application's id and a non-empty
    // reason.
    windows->activationRequestFails = true;
    const AppLauncherError error = launchError(u"org.example.Editor"_qs);
    EXPECT_EQ(error.kind(), AppLauncherError::Kind::launchFailed);
    EXPECT_EQ(error.bundleID(), u"org.example.Editor"_qs);
    EXPECT_FALSE(error.underlying().isEmpty());
}

TEST_F(AppLauncherTest, StartsTheProgramWithItsArgumentsInItsFolder) {
    const QString folder = dir + u"/work dir"_qs;
    QDir().mkpath(folder);
    // The first entry has a bare program name, a quoted argument with a space and a folder; the
    // second has an absolute path and no folder. Both carry a field code (%U, %f) that must
    // vanish, since no file or URL is passed.
    index->scriptedEntries = {
        makeEntry(u"by-name"_qs, u"touch \"with space\" %U"_qs, folder),
        makeEntry(u"absolute"_qs, u"/usr/bin/touch %f \""_qs + dir + u"/absolute\""_qs),
    };

    test::awaitTask(launcher.launch(u"by-name"_qs));
    test::awaitTask(launcher.launch(u"absolute"_qs));
    // Resolved here instead of written out, because the folder holding touch differs between
    // systems. The bare name must reach the runner as this full path.
    const QString touch = QStandardPaths::findExecutable(u"touch"_qs);
    ASSERT_FALSE(touch.isEmpty());
    EXPECT_EQ(processes->detachedCalls,
              (std::vector<FakeProcessRunner::DetachedCall>{{touch, {u"with space"_qs}, folder},
                                                            {u"/usr/bin/touch"_qs, {dir + u"/absolute"_qs}, QString()}}));
    EXPECT_TRUE(processes->calls.empty());
    EXPECT_TRUE(windows->activationRequests.empty());
}

TEST_F(AppLauncherTest, WhatCannotBeStartedFailsWithAReason) {
    test::writeFile(dir + u"/not-executable"_qs, "data");
    // The first five entries fail before anything reaches the runner; the last names a valid
    // program, and the runner itself refuses it.
    index->scriptedEntries = {
        makeEntry(u"missing-program"_qs, u"tessarune-no-such-program --flag"_qs),
        makeEntry(u"missing-absolute"_qs, u"/nonexistent/bin/app"_qs),
        makeEntry(u"not-executable"_qs, dir + u"/not-executable"_qs),
        makeEntry(u"no-exec"_qs, QString()),
        makeEntry(u"broken-quote"_qs, u"/usr/bin/touch \"open"_qs),
        makeEntry(u"refused-start"_qs, u"/usr/bin/true"_qs),
    };
    processes->detachedFailures.insert(u"/usr/bin/true"_qs, u"No such directory"_qs);
    for (const DesktopEntry& entry : index->scriptedEntries) {
        const AppLauncherError error = launchError(entry.id);
        EXPECT_EQ(error.kind(), AppLauncherError::Kind::launchFailed) << entry.id.toStdString();
        EXPECT_EQ(error.bundleID(), entry.id);
        EXPECT_FALSE(error.underlying().isEmpty()) << entry.id.toStdString();
    }
    EXPECT_NE(launchError(u"missing-program"_qs).underlying().indexOf(u"tessarune-no-such-program"_qs), -1);
    // The runner's reason reaches the error; only the entry the runner refused was handed to it.
    EXPECT_EQ(launchError(u"refused-start"_qs).underlying(), u"No such directory"_qs);
    for (const auto& call : processes->detachedCalls) {
        EXPECT_EQ(call.program, u"/usr/bin/true"_qs);
    }
}

TEST_F(AppLauncherTest, ATerminalProgramRunsInTheTerminalEmulator) {
    index->scriptedEntries = {makeEntry(u"tty-app"_qs, u"/usr/bin/touch -d 1"_qs, QString(), true)};
    // With this empty folder as the whole PATH, a terminal emulator installed on the machine
    // cannot be found.
    const QString bin = dir + u"/bin"_qs;
    QDir().mkpath(bin);
    {
        // The inner block ends this override, so the second one below starts from the original
        // PATH.
        ScopedPath path(bin);
        const AppLauncherError error = launchError(u"tty-app"_qs);
        EXPECT_EQ(error.kind(), AppLauncherError::Kind::launchFailed);
        EXPECT_NE(error.underlying().indexOf(u"x-terminal-emulator"_qs), -1);
    }

    EXPECT_TRUE(processes->detachedCalls.empty());

    // A terminal emulator in PATH runs the program after "-e".
    const QString terminal = bin + u"/x-terminal-emulator"_qs;
    test::writeScript(terminal, "");
    ScopedPath path(bin);
    test::awaitTask(launcher.launch(u"tty-app"_qs));
    // The program and its arguments follow "-e" as separate items, not as one joined command
    // string.
    EXPECT_EQ(processes->detachedCalls,
              (std::vector<FakeProcessRunner::DetachedCall>{
                  {terminal, {u"-e"_qs, u"/usr/bin/touch"_qs, u"-d"_qs, u"1"_qs}, QString()}}));
}

TEST(AppLauncherErrorTest, ComparesCaseAndBothPayloads) {
    const auto notFound = AppLauncherError::appNotFound(u"a"_qs);
    const auto failed = AppLauncherError::launchFailed(u"a"_qs, u"why"_qs);
    EXPECT_EQ(notFound, AppLauncherError::appNotFound(u"a"_qs));
    EXPECT_NE(notFound, AppLauncherError::appNotFound(u"b"_qs));
    // Same id and an empty reason, so only the kind can tell these two apart.
    EXPECT_NE(notFound, AppLauncherError::launchFailed(u"a"_qs, QString()));
    EXPECT_EQ(failed, AppLauncherError::launchFailed(u"a"_qs, u"why"_qs));
    EXPECT_NE(failed, AppLauncherError::launchFailed(u"a"_qs, u"other"_qs));
    EXPECT_NE(failed, AppLauncherError::launchFailed(u"b"_qs, u"why"_qs));
}
