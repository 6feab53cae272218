#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Support/TestEnvironment.hpp"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <atomic>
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
        return runBefore(script, QDeadlineTimer(QDeadlineTimer::Forever));
    }
    std::optional<QString> runBefore(const QString& script, QDeadlineTimer deadline) override {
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

TEST_F(BrowserDomainReaderTest, ASlowBrowserCostsEachSynchronousReadItsLimitOnly) {
    use(QStringLiteral("https://slow.example"), 500);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("com.google.Chrome")), std::nullopt);
    const qint64 first = timer.restart();
    // The first script still occupies the queue: the second read also gives up after its limit.
    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("com.google.Chrome")), std::nullopt);
    const qint64 second = timer.elapsed();
    EXPECT_GE(first, 240);
    EXPECT_LT(first, 450);
    EXPECT_GE(second, 240);
    EXPECT_LT(second, 450);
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

// A trigger's read that found the worker busy and gave up never runs later: the read after it starts
// at once and gets its caller's limit.
TEST_F(BrowserDomainReaderTest, AReadGivenUpOnNeverRunsAndHoldsNoLaterReadBack) {
    auto runner = std::make_shared<HeldRunner>();
    BrowserDomainReader::setScriptRunner(runner);
    auto held = BrowserDomainReader::currentDomainAsync(QStringLiteral("com.apple.Safari"));
    ASSERT_TRUE(test::spinUntil([&] { return runner->calls().size() == 1; }));
    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("com.google.Chrome")), std::nullopt);
    runner->letGo();
    EXPECT_EQ(test::awaitTask(std::move(held)), QStringLiteral("held.example"));

    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("com.brave.Browser")), QStringLiteral("held.example"));
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 2u) << "the read given up on was dropped";
    EXPECT_TRUE(calls[1].first.contains(QStringLiteral("com.brave.Browser")));
    EXPECT_GT(calls[1].second, 0);
    EXPECT_LE(calls[1].second, BrowserDomainReader::syncLimit.count()) << "the script is told when its caller stops waiting";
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

TEST(BrowserDomainReaderLive, ThisDesktopReadsNoDomain) {
    BrowserDomainReader::setScriptRunner(std::make_shared<UnavailableBrowserScriptRunner>());
    EXPECT_EQ(BrowserDomainReader::domain(QStringLiteral("google-chrome")), std::nullopt);
    EXPECT_TRUE(BrowserDomainReader::isKnownBrowser(QStringLiteral("google-chrome")));
}
