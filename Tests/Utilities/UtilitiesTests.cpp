/*
 * Checks the value helpers for UUID, Unicode and Punycode text, the settings store with its
 * backups, and the coroutine tools for serial and detached work. The store tests look at the files
 * on disk as well as at what a handle answers, with damaged and blocked files set up under the
 * temporary XDG root. The coroutine tests start tasks, which run at once to their first
 * suspension, and then wait in test::awaitTask or test::spinUntil until they end. Counters and
 * logs are passed to that work by reference, so they have to stay alive until it is done.
 */
#include "Support/TestEnvironment.hpp"

#include "Utilities/JsonReader.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/CorruptFileBackup.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Punycode.hpp"
#include "Utilities/SerialSection.hpp"
#include "Utilities/SerialExecutor.hpp"
#include "Utilities/TextNormalization.hpp"
#include "Utilities/UserDefaults.hpp"
#include "Utilities/UuidText.hpp"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <thread>

using namespace tessarune;

TEST(UuidText, WritesUpperCaseAndReadsOnlyTheCanonicalForm) {
    const QUuid id = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(uuidText(id), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(uuidFromText(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), id);
    // The all-zero UUID is a value: the optional must hold a null QUuid. A caller therefore tells
    // failure by has_value(), not by isNull().
    EXPECT_EQ(uuidFromText(u"00000000-0000-0000-0000-000000000000"), QUuid());
    // The fourth text starts with a space but drops its last digit, so it still has 36 characters
    // and a length check alone would let it through.
    for (const char16_t* bad : {u"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", u"E621E1F8C36C495A93FC0C247A3E6E5F",
                                u"E621E1F8-C36C-495A-93FC-0C247A3E6E5G", u" E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                                u""}) {
        EXPECT_FALSE(uuidFromText(QStringView(bad)).has_value()) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(TextNormalization, ComparesCanonicalFormsAndCountsGraphemes) {
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    // QString compares code units, and these are 4 against 5, so equal-looking text differs until
    // both sides are normalized. Equal texts must also share a hash, or a hashed container would
    // miss them.
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(nfcEquals(composed, decomposed));
    EXPECT_EQ(nfcHash(composed), nfcHash(decomposed));
    EXPECT_EQ(graphemeCount(decomposed), 4);
    // A thumb with its skin tone is one grapheme and the two regional indicators of a flag are
    // another: 2 graphemes from 4 code points, or 8 UTF-16 units.
    EXPECT_EQ(graphemeCount(QString::fromUtf8("👍🏽🇯🇵")), 2);
    EXPECT_EQ(graphemeCount(QString()), 0);
    // Trimming takes Unicode spaces too, here U+3000 in front and the line separator U+2028
    // behind, while the space between the letters stays.
    EXPECT_EQ(trimWhitespaceAndNewlines(QString::fromUtf8("\u3000 \n a b\u2028\t")), QStringLiteral("a b"));
}

// Punycode decodes as RFC 3492's samples do, and gives nothing for what no encoder writes: a digit
// it does not know, a sequence cut short, a number that overflows, a code point that is none.
TEST(Punycode, DecodesTheSamplesAndRefusesWhatIsNoPunycode) {
    struct Row {
        const char* what;
        QString encoded;
        std::optional<QString> decoded;
    };
    // Worked example: in "bcher-kva" the digits k, v, a are 10, 21, 0 and give the delta 10 + 21 *
    // 35 = 745. With 6 places in the result, 745 / 6 is 124 remainder 1, so code point 128 + 124 =
    // 252 (U+00FC) goes in at index 1. Likewise "ib9b" gives 128 + 55168 = 55296, which is U+D800,
    // the first surrogate, and "dn32g" gives 1114111, the last code point, which a higher final
    // digit passes.
    const std::vector<Row> table = {
        {"Chinese", QStringLiteral("ihqwcrb4cv8a8dqg056pqjye"), QStringLiteral("\u4ed6\u4eec\u4e3a\u4ec0\u4e48\u4e0d\u8bf4\u4e2d\u6587")},
        {"basic code points keep their case", QStringLiteral("3B-ww4c5e180e575a65lsy2b"),
         QStringLiteral("3\u5e74B\u7d44\u91d1\u516b\u5148\u751f")},
        {"basic code points first", QStringLiteral("bcher-kva"), QStringLiteral("b\u00fccher")},
        {"upper-case digits", QStringLiteral("BCHER-KVA"), QStringLiteral("B\u00fcCHER")},
        {"a label longer than DNS allows", QStringLiteral("tda") + QString(69, u'a'), QString(70, u'\u00fc')},
        {"the last code point", QStringLiteral("dn32g"), QString::fromUcs4(U"\U0010FFFF", 1)},
        {"nothing", QString(), QString()},
        {"a symbol for a digit", QStringLiteral("bcher-kv!"), std::nullopt},
        {"a non-basic code point before the delimiter", QStringLiteral("b\u00fccher-kva"), std::nullopt},
        {"cut short", QStringLiteral("9"), std::nullopt},
        {"an overflowing number", QString(20, u'9') + u'a', std::nullopt},
        {"a surrogate", QStringLiteral("ib9b"), std::nullopt},
        {"beyond Unicode", QStringLiteral("dn32h"), std::nullopt},
        {"longer than the bound", QString(longestPunycodeInput + 1, u'a'), std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(decodePunycode(row.encoded), row.decoded);
    }
}

namespace {

QCoro::Task<int> sumOnExecutor(SerialExecutor& executor, std::vector<int>& order, QThread*& seenThread) {
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        // Each operation is awaited before the next is queued, so the vector and the pointer need
        // no lock although another thread writes them. The index is captured by value and comes
        // back as the result: 0 + 1 + 2 + 3 + 4 = 10.
        total += co_await executor.run([&order, &seenThread, i] {
            order.push_back(i);
            seenThread = QThread::currentThread();
            return i;
        });
    }
    co_return total;
}

QCoro::Task<QString> failingOperation(SerialExecutor& executor) {
    try {
        // The exception is thrown on the executor's thread and must come out of this co_await. If
        // it were lost, the empty string at the end would fail the test's comparison with "boom".
        co_await executor.run([]() -> int { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& e) {
        co_return QString::fromLatin1(e.what());
    }
    co_return QString();
}

} // namespace

TEST(SerialExecutor, RunsOperationsInOrderOnItsThreadAndResumesOnTheCaller) {
    SerialExecutor executor(QStringLiteral("test"));
    std::vector<int> order;
    QThread* seen = nullptr;
    EXPECT_EQ(test::awaitTask(sumOnExecutor(executor, order, seen)), 10);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seen, executor.thread());
    EXPECT_NE(seen, QThread::currentThread());
    EXPECT_EQ(test::awaitTask(failingOperation(executor)), QStringLiteral("boom"));
}

TEST(SerialExecutor, NeverOverlapsAndFinishesQueuedWorkOnDestruction) {
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<int> done{0};
    {
        SerialExecutor executor(QStringLiteral("test"));
        for (int i = 0; i < 50; ++i) {
            // The returned future is dropped, so nothing here waits for the work. The executor's
            // destructor at the end of the block has to finish the queue before the counters are
            // read.
            executor.run([&] {
                const int now = ++running;
                maxRunning = std::max(maxRunning.load(), now);
                // The pause holds each operation open long enough for an overlapping one to raise
                // the count to 2. It also makes it likely that work is still queued when the
                // destructor starts.
                QThread::usleep(200);
                --running;
                ++done;
            });
        }
    }
    EXPECT_EQ(done.load(), 50);
    EXPECT_EQ(maxRunning.load(), 1);
}

TEST(UserDefaults, KeepsTypedValuesAcrossHandlesAndWritesAtomically) {
    UserDefaults defaults;
    EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
    EXPECT_TRUE(defaults.setBool(QStringLiteral("a"), true));
    EXPECT_TRUE(defaults.setInteger(QStringLiteral("n"), -5));
    EXPECT_TRUE(defaults.setString(QStringLiteral("s"), QStringLiteral("日本")));
    // The length is given because the first byte is zero: without it the C string would end there
    // and the array would be empty.
    EXPECT_TRUE(defaults.setData(QStringLiteral("d"), QByteArray("\x00\x01", 2)));
    EXPECT_TRUE(defaults.setString(QStringLiteral("\uFEFFkey"), QStringLiteral("\uFEFF\uFEFFtext")));

    UserDefaults other;
    EXPECT_EQ(other.stringValue(QStringLiteral("\uFEFFkey")), QStringLiteral("\uFEFF\uFEFFtext")) << "a leading U+FEFF stays";
    EXPECT_EQ(other.boolValue(QStringLiteral("a")), true);
    EXPECT_EQ(other.integerValue(QStringLiteral("n")), -5);
    EXPECT_EQ(other.stringValue(QStringLiteral("s")), QStringLiteral("日本"));
    EXPECT_EQ(other.dataValue(QStringLiteral("d")), QByteArray("\x00\x01", 2));
    // A value of another type reads as nothing.
    EXPECT_FALSE(other.stringValue(QStringLiteral("n")).has_value());
    EXPECT_FALSE(other.boolValue(QStringLiteral("s")).has_value());

    // Reads the file itself rather than a handle, which shows that the setters have written by the
    // time they return.
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const JsonValue stored = parseJson(file.readAll());
    EXPECT_EQ(stored["n"], JsonValue(-5));
    EXPECT_TRUE(defaults.remove(QStringLiteral("a")));
    EXPECT_FALSE(UserDefaults().contains(QStringLiteral("a")));
    EXPECT_NE(UserDefaults(QStringLiteral("other")).filePath(), defaults.filePath());
}

// The file is written outside the lock readers take: writes from several threads must still leave the
// newest values on disk, and a batch lands whole.
TEST(UserDefaults, ConcurrentWritesLeaveTheNewestValuesOnDisk) {
    UserDefaults defaults(QStringLiteral("concurrent"));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, since the loop changes it while earlier threads
        // run. Each thread opens its own handle, and the shared name makes them write to one
        // store.
        writers.emplace_back([t] {
            UserDefaults handle(QStringLiteral("concurrent"));
            for (int i = 0; i < 25; ++i) {
                handle.setValues({{QStringLiteral("t%1.a").arg(t), JsonValue(i)}, {QStringLiteral("t%1.b").arg(t), JsonValue(i)}});
                (void)handle.integerValue(QStringLiteral("t0.a"));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const JsonValue stored = parseJson(file.readAll());
    // Each thread owns two keys and writes 0 to 24 to them in order, so both must end at 24. An
    // older snapshot written last would show a lower number or lack another thread's keys.
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(stored[QStringLiteral("t%1.a").arg(t).toStdString()], JsonValue(24));
        EXPECT_EQ(stored[QStringLiteral("t%1.b").arg(t).toStdString()], JsonValue(24));
    }
    EXPECT_TRUE(defaults.lastWriteError().isEmpty());
}

TEST(UserDefaults, DamagedFileIsKeptAsideBeforeTheFirstWrite) {
    const QString dir = test::TemporaryXdgFolders::root() + QStringLiteral("/xdg_config_home/Tessarune");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/broken.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The JSON breaks off inside a value, so it can't be parsed. The enclosing block closes
        // the file, which puts these bytes on disk before the store opens it.
        f.write("{\"kept\": tru");
    }
    UserDefaults defaults(QStringLiteral("broken"));
    // A damaged file reads as an empty store, and the store still takes new values. The old bytes
    // must be in the backup by the time the first write returns.
    EXPECT_FALSE(defaults.contains(QStringLiteral("kept")));
    EXPECT_TRUE(defaults.setBool(QStringLiteral("new"), true));
    QFile backup(path + QStringLiteral(".corrupt-backup"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("{\"kept\": tru"));
}

TEST(UserDefaults, AFolderThatCannotBeMadeIsReported) {
    // A file where the program's folder must be.
    const QString config = test::TemporaryXdgFolders::root() + QStringLiteral("/xdg_config_home");
    QFile blocker(config + QStringLiteral("/Tessarune"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults defaults(QStringLiteral("blocked"));
    // A failed write is told by the return value and by lastWriteError(), not by an exception.
    EXPECT_FALSE(defaults.setBool(QStringLiteral("x"), true));
    EXPECT_FALSE(defaults.lastWriteError().isEmpty());
    // The value still holds for this process.
    EXPECT_EQ(defaults.boolValue(QStringLiteral("x")), true);
}

TEST(CorruptFileBackup, NeverReplacesAnEarlierBackup) {
    const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/store.json");
    for (const char* content : {"first", "second", "third"}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Moving the file aside frees its path for the next round. The three backups need three
        // names, and the first keeps the plain suffix, so its content must still be "first" at the
        // end.
        EXPECT_FALSE(CorruptFileBackup::moveAside(path).isEmpty());
    }
    QDir dir(test::TemporaryXdgFolders::root());
    const QStringList backups = dir.entryList({QStringLiteral("store.json.corrupt-backup*")}, QDir::Files);
    EXPECT_EQ(backups.size(), 3);
    QFile first(path + QStringLiteral(".corrupt-backup"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("first"));
}

namespace {

QCoro::Task<int> throwingTask() {
    // Suspends first, so that the error is thrown when the event loop resumes the task and not
    // within the call that creates it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::logic_error("task failed");
}

QCoro::Task<> throwingVoidTask() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::logic_error("void task failed");
}

} // namespace

TEST(TestSupport, AwaitTaskRethrowsTheTasksError) {
    EXPECT_THROW(test::awaitTask(throwingTask()), std::logic_error);
    EXPECT_THROW(test::awaitTask(throwingVoidTask()), std::logic_error);
}

namespace {

QCoro::Task<> takeTurn(SerialSection& section, std::vector<int>& log, int n) {
    auto entering = section.enter();
    // The turn is held until this local is destroyed at the end of the coroutine, after -n is
    // logged. Two overlapping turns would therefore show as 1, 2, -1 instead of 1, -1, 2.
    const SerialSection::Turn turn = co_await entering;
    log.push_back(n);
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(n == 1 ? 20 : 0)); // the first holds longest
    co_await pause;
    log.push_back(-n);
}

QCoro::Task<bool> turnFor(SerialSection& section, QObject* owner) {
    auto entering = section.enterFor(owner);
    const std::optional<SerialSection::Turn> turn = co_await entering;
    // False means the wait ended without a turn. A turn that was given is handed back as the
    // coroutine ends.
    co_return turn.has_value();
}

QCoro::Task<int> answer(bool fail) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
    co_await pause;
    if (fail) {
        throw std::runtime_error("no answer");
    }
    co_return 42;
}

// answer(false), noting when it has ended.
QCoro::Task<int> answerNoting(bool& ended) {
    auto answering = answer(false);
    const int value = co_await answering;
    ended = true;
    co_return value;
}

} // namespace

TEST(SerialSection, TurnsNeverOverlapAndKeepTheirOrder) {
    SerialSection section;
    std::vector<int> log;
    // A call runs until it first has to wait: the first task takes the free section and logs 1,
    // and the other two queue behind it in the order of the calls.
    auto first = takeTurn(section, log, 1);
    auto second = takeTurn(section, log, 2);
    auto third = takeTurn(section, log, 3);
    EXPECT_EQ(log, std::vector{1}) << "the others wait, even when the section is free again at once";
    EXPECT_TRUE(section.busy());
    test::awaitTask(std::move(first));
    test::awaitTask(std::move(second));
    test::awaitTask(std::move(third));
    EXPECT_EQ(log, (std::vector{1, -1, 2, -2, 3, -3}));
    EXPECT_FALSE(section.busy());
}

TEST(SerialSection, AnOwnerThatGoesWhileItsTurnWaitsGetsNoTurn) {
    for (const bool ownerGoes : {false, true}) {
        SCOPED_TRACE(ownerGoes ? "the owner goes" : "the owner stays");
        // As in a controller: the section lives and goes with its owner.
        auto owner = std::make_unique<QObject>();
        auto section = std::make_unique<SerialSection>();
        // Keeps the section occupied, so the next request has to wait in the queue.
        std::optional<SerialSection::Turn> held = test::awaitTask(section->enterFor(owner.get()));
        ASSERT_TRUE(held) << "a free section gives a turn at once";
        auto waiting = turnFor(*section, owner.get());
        if (ownerGoes) {
            // The section goes while one turn is held and another awaited, so both must cope with
            // outliving it. Releasing the held turn afterwards wakes the waiter, which must then
            // find its owner gone.
            section.reset();
            owner.reset();
        }
        held.reset();
        EXPECT_EQ(test::awaitTask(std::move(waiting)), !ownerGoes);
    }
}

TEST(SerialExecutor, CallOwnsItsOperationAndCarriesItsError) {
    SerialExecutor executor(QStringLiteral("call-test"));
    auto shared = std::make_shared<int>(7);
    // The operation holds its own copies of the pointer and the text, so it can run after the
    // caller's are gone: 7 plus the 5 letters of "owned" is 12.
    auto job = executor.call([shared, text = QStringLiteral("owned")] { return *shared + int(text.size()); });
    shared.reset(); // only the task holds it now
    EXPECT_EQ(test::awaitTask(std::move(job)), 12);
    auto failing = executor.call([] { throw std::runtime_error("refused"); });
    EXPECT_THROW(test::awaitTask(std::move(failing)), std::runtime_error);
}

TEST(DetachedTask, LogsWhatItThrowsAndAnswersOnlyALiveContext) {
    LogCapture log;
    int answered = 0;
    bool lateEnded = false;
    {
        QObject context;
        startDetached(&context, answer(false), QStringLiteral("Asking"), [&](int value) { answered = value; });
        // With no callback, the error shows only in the log, as the label, " failed: " and the
        // exception's text.
        startDetached(&context, answer(true), QStringLiteral("Asking again"));
        ASSERT_TRUE(test::spinUntil([&] { return answered == 42; }));
        ASSERT_TRUE(test::spinUntil([&] { return log.countContaining(QStringLiteral("Asking again failed: no answer")) == 1; }));
        // The task sleeps on a timer that needs the event loop, and none runs before the block
        // ends, so the context dies first. A callback called all the same would set -42.
        startDetached(&context, answerNoting(lateEnded), QStringLiteral("Asked late"), [&](int value) { answered = -value; });
    }
    // Waits on the flag set by the task itself, because the callback is expected never to run and
    // can't signal the end.
    ASSERT_TRUE(test::spinUntil([&] { return lateEnded; }, 60000));
    EXPECT_EQ(answered, 42) << "the context is gone";
}
