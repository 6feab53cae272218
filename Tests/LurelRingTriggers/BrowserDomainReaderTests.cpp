#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Support/TestEnvironment.hpp"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace tessarune;

namespace {

// Answers every script with a fixed text after a delay, and notes the scripts it ran.
class ScriptedRunner final : public BrowserScriptRunner {
public:
    ScriptedRunner(std::optional<QString> answer, int delayMs)
        : m_answer(std::move(answer)), m_delayMs(delayMs) {}

    std::optional<QString> run(const QString& script) override {
        {
            QMutexLocker lock(&m_mutex);
            m_scripts.push_back(script);
        }
        QThread::msleep(static_cast<unsigned long>(m_delayMs));
        return m_answer;
    }
    std::vector<QString> scripts() {
        QMutexLocker lock(&m_mutex);
        return m_scripts;
    }

private:
    std::optional<QString> m_answer;
    int m_delayMs;
    QMutex m_mutex;
    std::vector<QString> m_scripts;
};

// Holds every script until let go, and notes each with the time its caller gave it.
class HeldRunner final : public BrowserScriptRunner {
public:
    std::optional<QString> run(const QString& script) override {
        return runBefore(script, QDeadlineTimer(QDeadlineTimer::Forever), {});
    }
    std::optional<QString> runBefore(const QString& script, QDeadlineTimer deadline, std::stop_token) override {
        QMutexLocker lock(&m_mutex);
        m_calls.push_back({script, deadline.isForever() ? -1 : deadline.remainingTime()});
        while (m_held) {
            m_letGo.wait(&m_mutex);
        }
        return QStringLiteral("https://held.example/");
    }
    void letGo() {
        QMutexLocker lock(&m_mutex);
        m_held = false;
        m_letGo.wakeAll();
    }
    // Each script run, with the milliseconds its caller still waited then (-1: no limit).
    std::vector<std::pair<QString, qint64>> calls() {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    QMutex m_mutex;
    QWaitCondition m_letGo;
    bool m_held = true;
    std::vector<std::pair<QString, qint64>> m_calls;
};

// Settings' read of the browser: runs until it is told to stop (or let go), and notes where it was
// asked for and where it ran.
class StoppableRunner final : public BrowserScriptRunner {
public:
    std::optional<QString> run(const QString&) override { return std::nullopt; }
    Read browserRead(const QString& asked) override {
        askedOn = QThread::currentThread();
        script = asked;
        return [this](std::stop_token stop) -> std::optional<QString> {
            ranOn = QThread::currentThread();
            reading = true;
            while (!stop.stop_requested() && !m_letGo) {
                QThread::msleep(1);
            }
            return stop.stop_requested() ? std::nullopt : std::optional<QString>(QStringLiteral("https://late.example/"));
        };
    }
    void letGo() { m_letGo = true; }

    std::atomic<bool> reading = false;
    std::atomic<QThread*> askedOn = nullptr, ranOn = nullptr;
    QString script;

private:
    std::atomic<bool> m_letGo = false;
};

class BrowserDomainReaderTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedRunner> use(std::optional<QString> answer, int delayMs = 0) {
        auto runner = std::make_shared<ScriptedRunner>(std::move(answer), delayMs);
        BrowserDomainReader::setScriptRunner(runner);
        return runner;
    }
    void TearDown() override {
        // Let queued scripts finish before the next test's runner takes over.
        BrowserDomainReader::setScriptRunner(nullptr);
        test::awaitTask(BrowserDomainReader::currentDomainAsync(QStringLiteral("com.google.Chrome")));
    }
};

} // namespace

TEST_F(BrowserDomainReaderTest, KnowsTwelveBrowsersByTheirIdentifiersAndDesktopIDs) {
    struct Row {
        std::optional<QString> id;
        std::optional<QString> script;
    };
    const QString active = QStringLiteral(" to return URL of active tab of front window");
    const std::vector<Row> rows = {
        {QStringLiteral("com.apple.Safari"),
         QStringLiteral("tell application id \"com.apple.Safari\" to return URL of current tab of front window")},
        {QStringLiteral("com.apple.SafariTechnologyPreview"),
         QStringLiteral("tell application id \"com.apple.SafariTechnologyPreview\" to return URL of current tab of "
                        "front window")},
        {QStringLiteral("company.thebrowser.dia"), QStringLiteral("tell application id \"company.thebrowser.dia\"") + active},
        {QStringLiteral("com.operasoftware.Opera"),
         QStringLiteral("tell application id \"com.operasoftware.Opera\"") + active},
        // A Linux desktop id of a known browser names the browser's own identifier in the script.
        {QStringLiteral("google-chrome"), QStringLiteral("tell application id \"com.google.Chrome\"") + active},
        {QStringLiteral("brave-browser-beta"), QStringLiteral("tell application id \"com.brave.Browser.beta\"") + active},
        {QStringLiteral("com.google.chrome"), std::nullopt}, // case matters
        // Read through the desktop's accessibility: known by the desktop ids the alias table leaves out.
        {QStringLiteral("firefox-esr"), QStringLiteral("tell application id \"org.mozilla.firefox\"") + active},
        {QStringLiteral("chromium"), QStringLiteral("tell application id \"org.chromium.Chromium\"") + active},
        {QStringLiteral("org.gnome.Epiphany"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id->toStdString());
        EXPECT_EQ(BrowserDomainReader::script(*row.id), row.script);
        EXPECT_EQ(BrowserDomainReader::isKnownBrowser(row.id), row.script.has_value());
    }
    EXPECT_FALSE(BrowserDomainReader::isKnownBrowser(std::nullopt));
}

TEST_F(BrowserDomainReaderTest, TurnsTheTabsURLIntoABareDomain) {
    struct Row {
        std::optional<QString> answer;
        std::optional<QString> domain;
    };
    const std::vector<Row> rows = {
        {QStringLiteral("https://WWW.Example.COM/path?q=1"), QStringLiteral("example.com")},
        {QStringLiteral(""), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("www."), std::nullopt},
    };
    for (const Row& row : rows) {
        auto runner = use(row.answer);
        EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("com.brave.Browser")), row.domain);
        EXPECT_EQ(test::awaitTask(BrowserDomainReader::currentDomainAsync(QStringLiteral("microsoft-edge"))), row.domain);
        EXPECT_EQ(runner->scripts().size(), 2u); // nothing is cached
    }
    // Unknown or missing identifiers run no script.
    auto runner = use(QStringLiteral("https://example.com"));
    EXPECT_EQ(BrowserDomainReader::domain(std::nullopt), std::nullopt);
    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("org.gnome.Epiphany")), std::nullopt);
    EXPECT_EQ(test::awaitTask(BrowserDomainReader::currentDomainAsync(std::nullopt)), std::nullopt);
    EXPECT_TRUE(runner->scripts().empty());
}

// A browser that does not answer holds no trigger's read past its limit: each gives up while the
// first script still occupies the worker, after waiting its limit for the answer.
TEST_F(BrowserDomainReaderTest, ASlowBrowserCostsEachSynchronousReadItsLimitOnly) {
    auto runner = std::make_shared<HeldRunner>();
    BrowserDomainReader::setScriptRunner(runner);
    for (int read = 1; read <= 2; ++read) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("com.google.Chrome")), std::nullopt) << "read " << read;
        EXPECT_GE(timer.elapsed(), BrowserDomainReader::syncLimit.count() - 10) << "read " << read;
    }
    EXPECT_EQ(runner->calls().size(), 1u) << "the first script still holds the worker";
    runner->letGo();
}

TEST_F(BrowserDomainReaderTest, AnAsynchronousReadWaitsForTheAnswerWithoutBlocking) {
    use(QStringLiteral("https://www.slow.example/"), 600);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    EXPECT_EQ(test::awaitTask(BrowserDomainReader::currentDomainAsync(QStringLiteral("com.apple.Safari"))),
              QStringLiteral("slow.example"));
    EXPECT_GE(ticks, 10);
}

// A trigger's read that found the worker busy and gave up never runs later: the read after it runs
// next, and its script is told when its caller stops waiting. (That read is given a long limit: what
// is looked at is the order of the scripts, not the clock.)
TEST_F(BrowserDomainReaderTest, AReadGivenUpOnNeverRunsAndHoldsNoLaterReadBack) {
    auto runner = std::make_shared<HeldRunner>();
    BrowserDomainReader::setScriptRunner(runner);
    auto held = BrowserDomainReader::currentDomainAsync(QStringLiteral("com.apple.Safari"));
    ASSERT_TRUE(test::spinUntil([&] { return runner->calls().size() == 1; }));
    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("com.google.Chrome")), std::nullopt);
    runner->letGo();
    EXPECT_EQ(test::awaitTask(std::move(held)), QStringLiteral("held.example"));

    constexpr std::chrono::minutes patient{1};
    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("com.brave.Browser"), patient), QStringLiteral("held.example"));
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 2u) << "the read given up on was dropped";
    EXPECT_TRUE(calls[1].first.contains(QStringLiteral("com.brave.Browser")));
    EXPECT_GT(calls[1].second, 0);
    EXPECT_LE(calls[1].second, std::chrono::milliseconds(patient).count()) << "the script is told when its caller stops waiting";
}

// Stopping waits for the script that runs and drops the queued ones: their callers get nothing.
TEST_F(BrowserDomainReaderTest, StopEndsTheWorkerAfterTheRunningScript) {
    auto runner = std::make_shared<HeldRunner>();
    BrowserDomainReader::setScriptRunner(runner);
    auto running = BrowserDomainReader::currentDomainAsync(QStringLiteral("com.apple.Safari"));
    auto queued = BrowserDomainReader::currentDomainAsync(QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(test::spinUntil([&] { return runner->calls().size() == 1; }));
    std::thread letGo([&] {
        while (!BrowserDomainReader::isStopping()) {
            QThread::yieldCurrentThread();
        }
        runner->letGo();
    });
    BrowserDomainReader::stop();
    letGo.join();
    EXPECT_EQ(runner->calls().size(), 1u);
    EXPECT_EQ(test::awaitTask(std::move(running)), QStringLiteral("held.example"));
    EXPECT_EQ(test::awaitTask(std::move(queued)), std::nullopt);
    // A later read starts a new worker.
    EXPECT_EQ(test::awaitTask(BrowserDomainReader::currentDomainAsync(QStringLiteral("com.apple.Safari"))),
              QStringLiteral("held.example"));
}

// A script that only ends when told: stop() tells the running one, so it ends, and the quit that
// calls it does not wait for the browser.
TEST_F(BrowserDomainReaderTest, StopTellsTheRunningScriptToEnd) {
    auto runner = std::make_shared<StoppableRunner>();
    BrowserDomainReader::setScriptRunner(runner);
    auto reading = BrowserDomainReader::currentDomainAsync(QStringLiteral("firefox-esr"));
    ASSERT_TRUE(test::spinUntil([&] { return runner->reading.load(); }));
    std::packaged_task<void()> stopping([] { BrowserDomainReader::stop(); });
    std::future<void> stopped = stopping.get_future();
    std::thread stopper(std::move(stopping));
    const bool ended = stopped.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    runner->letGo(); // so that a failing stop() still ends
    stopper.join();
    EXPECT_TRUE(ended) << "stop() waited for a script that only ends when told";
    EXPECT_EQ(test::awaitTask(std::move(reading)), std::nullopt);
    // Settings' read was asked on the main thread which windows are the browser's, and ran on the worker.
    EXPECT_EQ(runner->askedOn, QThread::currentThread());
    EXPECT_NE(runner->ranOn, QThread::currentThread());
    EXPECT_EQ(runner->script, BrowserDomainReader::script(QStringLiteral("firefox-esr")));
}

TEST(BrowserDomainReaderLive, ThisDesktopReadsNoDomain) {
    BrowserDomainReader::setScriptRunner(std::make_shared<UnavailableBrowserScriptRunner>());
    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("google-chrome")), std::nullopt);
    EXPECT_TRUE(BrowserDomainReader::isKnownBrowser(QStringLiteral("google-chrome")));
}
