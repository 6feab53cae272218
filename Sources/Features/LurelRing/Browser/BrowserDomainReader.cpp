#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"

#include "Data/Models/Menu.hpp"
#include "Platform/AppAliases.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QSemaphore>

#include <algorithm>
#include <array>
#include <limits>
#include <stop_token>
#include <string_view>

namespace tessarune {

namespace {

enum class TabWording { currentTab, activeTab };

struct KnownBrowser {
    std::string_view bundleID;
    TabWording wording;
};

constexpr std::array<KnownBrowser, 14> knownBrowsers{{
    {"com.apple.Safari", TabWording::currentTab},
    {"com.apple.SafariTechnologyPreview", TabWording::currentTab},
    {"company.thebrowser.Browser", TabWording::activeTab},
    {"company.thebrowser.dia", TabWording::activeTab},
    {"com.google.Chrome", TabWording::activeTab},
    {"com.google.Chrome.canary", TabWording::activeTab},
    {"com.google.Chrome.beta", TabWording::activeTab},
    {"com.brave.Browser", TabWording::activeTab},
    {"com.brave.Browser.beta", TabWording::activeTab},
    {"com.microsoft.edgemac", TabWording::activeTab},
    {"com.vivaldi.Vivaldi", TabWording::activeTab},
    {"com.operasoftware.Opera", TabWording::activeTab},
    // Read through the desktop's accessibility where no script reaches them.
    {"org.mozilla.firefox", TabWording::activeTab},
    {"org.chromium.Chromium", TabWording::activeTab},
}};

const KnownBrowser* findExact(const QString& id) {
    for (const KnownBrowser& browser : knownBrowsers) {
        if (id == QLatin1String(browser.bundleID.data(), qsizetype(browser.bundleID.size()))) {
            return &browser;
        }
    }
    return nullptr;
}

// Exact, case-sensitive: the stored identifier, or a desktop id the alias table maps to one.
const KnownBrowser* findBrowser(const QString& id) {
    if (const KnownBrowser* browser = findExact(id)) {
        return browser;
    }
    if (const std::optional<QString> stored = AppAliases::bundleID(id)) {
        return findExact(*stored);
    }
    // Desktop ids of browsers the alias table leaves out: no stored data names them otherwise.
    static const QHash<QString, QString> ownIDs{
        {QStringLiteral("firefox-esr"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("chromium"), QStringLiteral("org.chromium.Chromium")},
    };
    const auto own = ownIDs.constFind(id);
    return own == ownIDs.constEnd() ? nullptr : findExact(*own);
}

// The worker the scripts run on: made on first use, stopped and joined by stop(). Its jobs are
// told through `stop` that stop() has been asked for.
struct ScriptQueue {
    QMutex mutex;
    std::unique_ptr<SerialExecutor> executor;
    std::stop_source stop;
};

ScriptQueue& scriptQueue() {
    static ScriptQueue queue;
    return queue;
}

// Puts one job on the worker (making it when there is none); the job is given the worker's stop token.
template <class F>
auto enqueue(F&& job) {
    ScriptQueue& queue = scriptQueue();
    QMutexLocker lock(&queue.mutex);
    if (!queue.executor) {
        queue.executor = std::make_unique<SerialExecutor>(QStringLiteral("browserdomain"));
        queue.stop = std::stop_source();
    }
    return queue.executor->run([job = std::forward<F>(job), stop = queue.stop.get_token()]() mutable { return job(stop); });
}

// Set while stop() waits for the worker.
QAtomicInteger<int>& stoppingFlag() {
    static QAtomicInteger<int> flag = 0;
    return flag;
}

QMutex& runnerMutex() {
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<BrowserScriptRunner>& runnerSlot() {
    static std::shared_ptr<BrowserScriptRunner> runner = std::make_shared<UnavailableBrowserScriptRunner>();
    return runner;
}

std::shared_ptr<BrowserScriptRunner> currentRunner() {
    QMutexLocker lock(&runnerMutex());
    return runnerSlot();
}

QAtomicInteger<int>& restartNotice() {
    static QAtomicInteger<int> pending = 0;
    return pending;
}

std::optional<QString> domainOf(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return Menu::normalizedDomain(*text);
}

// What one synchronous read shares with its script. The caller marks it abandoned when it stops
// waiting: a script not started by then never runs.
struct ResultBox {
    QMutex mutex;
    bool abandoned = false;
    std::optional<QString> text;
    QSemaphore done;
};

} // namespace

std::optional<QString> BrowserDomainReader::script(const QString& bundleID) {
    const KnownBrowser* browser = findBrowser(bundleID);
    if (browser == nullptr) {
        return std::nullopt;
    }
    // The script names the browser by its own identifier, even when asked by desktop id.
    const QString id = QString::fromLatin1(browser->bundleID.data(), qsizetype(browser->bundleID.size()));
    const QString ending = browser->wording == TabWording::currentTab
        ? QStringLiteral(" to return URL of current tab of front window")
        : QStringLiteral(" to return URL of active tab of front window");
    return QStringLiteral("tell application id \"") + id + QStringLiteral("\"") + ending;
}

bool BrowserDomainReader::isKnownBrowser(const std::optional<QString>& bundleID) {
    return bundleID && script(*bundleID).has_value();
}

bool BrowserDomainReader::readsSites(const std::optional<QString>& bundleID) {
    return isKnownBrowser(bundleID) && readsSites();
}

bool BrowserDomainReader::readsSites() {
    return currentRunner()->isAvailable();
}

std::optional<QString> BrowserDomainReader::domain(const std::optional<QString>& bundleID, std::chrono::milliseconds limit) {
    const std::optional<QString> source = bundleID ? script(*bundleID) : std::nullopt;
    if (!source) {
        return std::nullopt;
    }
    const std::shared_ptr<BrowserScriptRunner> runner = currentRunner();
    if (!runner->isAvailable()) {
        return std::nullopt; // no hop to the worker, no wait on the trigger's way to the ring
    }
    auto box = std::make_shared<ResultBox>();
    const QDeadlineTimer deadline(limit);
    enqueue([box, runner, deadline, text = *source](std::stop_token stop) {
        bool wanted = false;
        {
            QMutexLocker lock(&box->mutex);
            wanted = !box->abandoned && !stop.stop_requested();
        }
        // Once its caller has stopped waiting, running it would only hold back the reads after it.
        std::optional<QString> result = wanted ? runner->runBefore(text, deadline, stop) : std::nullopt;
        {
            QMutexLocker lock(&box->mutex);
            box->text = std::move(result);
        }
        box->done.release();
    });
    box->done.tryAcquire(1, int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max())));
    std::optional<QString> text;
    {
        QMutexLocker lock(&box->mutex);
        box->abandoned = true;
        text = box->text;
    }
    return domainOf(text);
}

QCoro::Task<std::optional<QString>> BrowserDomainReader::currentDomainAsync(std::optional<QString> bundleID) {
    const std::optional<QString> source = bundleID ? script(*bundleID) : std::nullopt;
    if (!source) {
        co_return std::nullopt;
    }
    // Asked here, on the main thread: the runner may need to learn which windows are the browser's.
    const std::shared_ptr<BrowserScriptRunner> runner = currentRunner();
    BrowserScriptRunner::Read read = runner->browserRead(*source);
    QFuture<std::optional<QString>> job = enqueue([runner, read = std::move(read)](std::stop_token stop) {
        return stop.stop_requested() ? std::nullopt : read(stop);
    });
    const std::optional<QString> text = co_await job;
    co_return domainOf(text);
}

QFuture<bool> BrowserDomainReader::noteFrontWindow() {
    return enqueue([runner = currentRunner()](std::stop_token stop) {
        return stop.stop_requested() || runner->noteFrontWindow(stop);
    });
}

void BrowserDomainReader::allowReading() {
    enqueue([runner = currentRunner()](std::stop_token stop) {
        if (!stop.stop_requested() && runner->allowReading(stop) == BrowserReadAccess::turnedOn) {
            restartNotice().storeRelease(1);
        }
    });
}

bool BrowserDomainReader::takeRestartNotice() {
    return restartNotice().fetchAndStoreAcquire(0) != 0;
}

void BrowserDomainReader::stop() {
    ScriptQueue& queue = scriptQueue();
    std::unique_ptr<SerialExecutor> executor;
    {
        QMutexLocker lock(&queue.mutex);
        executor = std::move(queue.executor);
        queue.stop.request_stop();
        stoppingFlag().storeRelease(1);
    }
    executor.reset(); // the running script ends its waits; the queued ones end at once
    stoppingFlag().storeRelease(0);
}

bool BrowserDomainReader::isStopping() {
    return stoppingFlag().loadAcquire() != 0;
}

void BrowserDomainReader::setScriptRunner(std::shared_ptr<BrowserScriptRunner> runner) {
    QMutexLocker lock(&runnerMutex());
    runnerSlot() = runner ? std::move(runner) : std::make_shared<UnavailableBrowserScriptRunner>();
}

} // namespace tessarune
