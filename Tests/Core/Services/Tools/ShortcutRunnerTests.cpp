/*
 * Runs the shortcut runner against a fake command-line tool through real processes, and checks
 * both the arguments the tool receives and what the runner makes of its exit status, output and
 * delays. A rig ties together a fake clipboard, a folder for input files and a tool whose shell
 * body decides how it behaves. Listings swallow failures and come back empty, whereas runs throw
 * an error that names the shortcut. Names and folders have to reach the tool as single arguments,
 * and clipboard text travels in a temporary file that is gone once the run ends, whether it
 * succeeded or not.
 */
#include "Core/Services/Implementations/ShortcutRunner.hpp"
#include "Core/Services/Implementations/ShortcutRunnerError.hpp"
#include "Platform/Fake/FakeClipboard.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/FakeTool.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "Support/TaskFailure.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeTool;
using test::texts;
using namespace Qt::StringLiterals;

namespace {

// Holds what one scenario needs. The constructor makes the tool before the runner, because the
// runner's configuration takes the tool's path, and the clipboard is shared so that a test can
// change its content after the runner exists.
struct ShortcutRig {
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    QString inputParent = test::TemporaryXdgFolders::root() + QStringLiteral("/input");
    FakeTool tool;
    std::unique_ptr<ShortcutRunner> runner;

    explicit ShortcutRig(const QByteArray& body, std::chrono::milliseconds runLimit = 10s,
                         std::chrono::milliseconds listLimit = 10s) {
        tool = FakeTool::make(QStringLiteral("shortcuts"), body);
        QDir().mkpath(inputParent);
        runner = std::make_unique<ShortcutRunner>(std::make_shared<QtProcessRunner>(), clipboard,
                                                  ShortcutRunner::Config{tool.path, runLimit, listLimit, inputParent});
    }

    // Runs and returns the error it threw, if any.
    std::optional<ShortcutRunnerError> run(const QString& name, bool passClipboard) {
        return test::failureOf<ShortcutRunnerError>(runner->run(name, passClipboard));
    }

    // Hidden entries count too, so a leftover whose name starts with a dot is noticed. A missing
    // folder lists as empty and gives false.
    bool inputLeftBehind() const { return !QDir(inputParent).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty(); }
};

} // namespace

TEST(ShortcutRunner, ListingsKeepTheToolsLinesAndFailQuietly) {
    struct Case {
        const char* what;
        QByteArray body;
        int operation; // 0 list(), 1 folders(), 2 list(folder:)
        QStringList expected;
        // Goes to the rig as the limit for listings; the hanging case lowers it to 300 ms so that
        // its 30-second sleep is cut short.
        std::chrono::milliseconds limit = 10s;
    };
    // A failed listing gives an empty list even if something was printed: the tool that echoes A
    // and exits with 1 yields nothing. In the folder case just the exact line None is dropped, so
    // none and the one with a leading space stay.
    const std::vector<Case> cases = {
        {"folders drop exactly None", "printf 'Work\\nNone\\nHome\\nnone\\n None\\n'\n", 1,
         texts({"Work", "Home", "none", " None"})},
        {"empty lines dropped, carriage returns kept", "printf 'A\\n\\nB\\r\\n'\n", 0, texts({"A", "B\r"})},
        {"duplicates stay", "printf 'A\\nA\\n'\n", 2, texts({"A", "A"})},
        {"non-zero exit", "echo A; exit 1\n", 0, {}},
        {"not UTF-8", "printf 'A\\377\\n'\n", 1, {}},
        {"hangs past the limit", "exec sleep 30\n", 0, {}, 300ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortcutRig rig(c.body, 10s, c.limit);
        auto task = c.operation == 0 ? rig.runner->list() : c.operation == 1 ? rig.runner->folders()
                                                                             : rig.runner->list(QStringLiteral("My Folder"));
        EXPECT_EQ(awaitTask(std::move(task)), c.expected);
    }

    ShortcutRig rig("echo X\n");
    // The semicolon and the $(id) must arrive unchanged, which holds only if no shell reads the
    // command line on the way to the tool.
    awaitTask(rig.runner->list(QStringLiteral("My Folder; $(id)")));
    awaitTask(rig.runner->folders());
    awaitTask(rig.runner->list());
    // A folder that the tool would take for an option is not asked for.
    EXPECT_EQ(awaitTask(rig.runner->list(QStringLiteral("--help"))), QStringList());
    const std::vector<QStringList> expected = {
        texts({"list", "--folder-name", "My Folder; $(id)"}), texts({"list", "--folders"}), texts({"list"})};
    EXPECT_EQ(rig.tool.calls(), expected);
}

TEST(ShortcutRunner, HandsTheClipboardOverInAPrivateFileThatIsRemovedAfterwards) {
    // The tool reports the file's and its folder's modes and copies the file, then exits with $EXIT.
    const QByteArray body = "stat -c '%a' \"$4\" \"$(dirname \"$4\")\" > \"$0.modes\"; cp \"$4\" \"$0.input\"\n"
                            "exit \"$(cat \"$0.exit\" 2>/dev/null || echo 0)\"\n";
    QString big = QStringLiteral("a'b\"c $(rm -rf ~) `x` \n; | & ") + QString::fromUtf8("Grüße ✓ ");
    // Doubling ends at 1024 * 1024 or more UTF-16 units. The UTF-8 file is larger still, because
    // the text contains characters that take more than one byte.
    while (big.size() < 1024 * 1024) {
        big += big;
    }
    for (const QString& text : {QStringLiteral("abc"), QString(), big}) {
        // Exit status 1 is tried as well, since the input file must be removed after a failed run
        // too.
        for (int exitCode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "text size " << text.size() << ", exit " << exitCode);
            // A new rig per combination keeps the call record to a single entry, so the arguments
            // below belong to this run.
            ShortcutRig rig(body);
            test::writeFile(rig.tool.path + QStringLiteral(".exit"), QByteArray::number(exitCode));
            // The null QString still counts as a text here: the optional holds a value, so the
            // tool gets -i and an empty file. That differs from the cleared optional in the last
            // part of this test.
            rig.clipboard->content = text;
            const auto error = rig.run(QStringLiteral("X"), true);
            EXPECT_EQ(error.has_value(), exitCode != 0);
            ASSERT_EQ(rig.tool.calls().size(), 1u);
            const QStringList arguments = rig.tool.calls().front();
            ASSERT_EQ(arguments.size(), 4);
            EXPECT_EQ(arguments.mid(0, 3), texts({"run", "X", "-i"}));
            EXPECT_TRUE(QFileInfo(arguments[3]).fileName().startsWith(QStringLiteral("lurel_shortcut_input_")));
            EXPECT_EQ(test::readFile(rig.tool.path + QStringLiteral(".input")), text.toUtf8());
            // stat prints one line per path in the order given: 600 for the file, readable and
            // writable by its owner alone, then 700 for the folder around it.
            EXPECT_EQ(test::readFile(rig.tool.path + QStringLiteral(".modes")), "600\n700\n");
            EXPECT_FALSE(rig.inputLeftBehind());
        }
    }

    // An input that cannot be written fails the run before the tool starts.
    ShortcutRig unwritable("exit 0\n");
    unwritable.clipboard->content = QStringLiteral("abc");
    // The rig has already made this folder, so it has to go before a plain file can take its name.
    // Nothing can be created beneath a plain file, whatever rights the test runs with.
    QDir(unwritable.inputParent).removeRecursively();
    test::writeFile(unwritable.inputParent, "not a folder");
    const auto notWritten = unwritable.run(QStringLiteral("X"), true);
    ASSERT_TRUE(notWritten.has_value());
    EXPECT_EQ(notWritten->kind(), ShortcutRunnerError::Kind::runFailed);
    EXPECT_TRUE(unwritable.tool.calls().empty());

    // No text on the clipboard: the Shortcut runs without input.
    ShortcutRig rig("exit 0\n");
    rig.clipboard->content.reset();
    EXPECT_FALSE(rig.run(QStringLiteral("X"), true).has_value());
    EXPECT_EQ(rig.tool.calls(), (std::vector<QStringList>{texts({"run", "X"})}));
    EXPECT_FALSE(rig.inputLeftBehind());
}

TEST(ShortcutRunner, ReportsEachWayARunFails) {
    struct Case {
        const char* what;
        QByteArray body;
        std::optional<ShortcutRunnerError> expected;
    };
    // An empty stderr gives an empty message, while one that cannot be decoded is replaced by the
    // exit status, as in "exit 4". Of the 5000000 bytes in the flood the message keeps the first
    // ProcessRunner::outputCap, and the tool must still be able to write the rest and end with its
    // own status.
    const std::vector<Case> cases = {
        {"exit 1, nothing on stderr", "exit 1\n", ShortcutRunnerError::runFailed(u"N"_s, u""_s)},
        {"stderr trimmed", "printf '  Not found\\n' >&2; exit 1\n", ShortcutRunnerError::runFailed(u"N"_s, u"Not found"_s)},
        {"stderr not UTF-8", "printf '\\377' >&2; exit 4\n", ShortcutRunnerError::runFailed(u"N"_s, u"exit 4"_s)},
        {"much output is no time-out", "head -c 20000000 /dev/zero | tr '\\0' x; exit 0\n", std::nullopt},
        {"a stderr flood still ends, its start kept", "head -c 5000000 /dev/zero | tr '\\0' e >&2; exit 2\n",
         ShortcutRunnerError::runFailed(u"N"_s, QString(ProcessRunner::outputCap, QLatin1Char('e')))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortcutRig rig(c.body);
        EXPECT_EQ(rig.run(QStringLiteral("N"), false), c.expected);
    }

    ShortcutRig hanging("exec sleep 30\n", 300ms);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(hanging.run(QStringLiteral("N"), false), ShortcutRunnerError::timedOut(u"N"_s));
    // The tool would sleep for 30 seconds, so coming back within 5 shows that the 300 ms limit
    // ended the run. The wide margin leaves room for a slow machine.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(ShortcutRunner, NamesReachTheToolAsOneArgumentOrNotAtAll) {
    ShortcutRig rig("exit 0\n");
    const QString odd = QStringLiteral("a b; $(id) `id` | & \" ' \n second line *");
    EXPECT_FALSE(rig.run(odd, false).has_value());
    EXPECT_EQ(rig.tool.calls(), (std::vector<QStringList>{QStringList{u"run"_s, odd}}));

    // A name the tool would read as an option is refused before it runs.
    const auto refused = rig.run(QStringLiteral("--input-path=/etc/passwd"), false);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind(), ShortcutRunnerError::Kind::runFailed);
    // The count is still 1 from the run with the odd name, so the refused name started nothing.
    EXPECT_EQ(rig.tool.calls().size(), 1u);

    // A name longer than the system takes for one argument fails to start instead of being cut.
    const auto tooLong = rig.run(QString(1024 * 1024, QLatin1Char('n')), false);
    // Linux limits a single argument to 32 pages, which is 131072 bytes with 4 KiB pages. The
    // 1048576 letters exceed that, so the program cannot be started.
    ASSERT_TRUE(tooLong.has_value());
    EXPECT_EQ(tooLong->kind(), ShortcutRunnerError::Kind::runFailed);
}

TEST(ShortcutRunner, WithoutTheToolListsNothingAndEveryRunFails) {
    auto clipboard = std::make_shared<FakeClipboard>();
    clipboard->content = QStringLiteral("abc");
    // Two ways to lack the tool: no path at all, and a path where no file exists. Both must behave
    // alike.
    for (const QString& path : {QString(), test::TemporaryXdgFolders::root() + QStringLiteral("/missing/shortcuts")}) {
        SCOPED_TRACE(path.toStdString());
        ShortcutRunner runner(std::make_shared<QtProcessRunner>(), clipboard, ShortcutRunner::Config{path, 5s, 5s, {}});
        EXPECT_EQ(awaitTask(runner.list()), QStringList());
        EXPECT_EQ(awaitTask(runner.folders()), QStringList());
        EXPECT_EQ(awaitTask(runner.list(QStringLiteral("A"))), QStringList());
        const auto error = test::failureOf<ShortcutRunnerError>(runner.run(QStringLiteral("X"), true));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), ShortcutRunnerError::Kind::runFailed);
        EXPECT_EQ(error->name(), QStringLiteral("X"));
        EXPECT_FALSE(error->message().isEmpty());
    }
}
