#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"

#include "Data/Models/Menu.hpp"
#include "Platform/AppAliases.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QAtomicInteger>
#include <QHash>
#include <QMutex>
#include <QSemaphore>

#include <array>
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

SerialExecutor& scriptQueue() {
    // Kept for the life of the process: a script may still run when everything else ends.
    static SerialExecutor* queue = new SerialExecutor(QStringLiteral("browserdomain"));
    return *queue;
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

// What one synchronous read shares with its script: the caller stops looking once it has read it.
struct ResultBox {
    QMutex mutex;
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

std::optional<QString> BrowserDomainReader::domain(const std::optional<QString>& bundleID) {
    const std::optional<QString> source = bundleID ? script(*bundleID) : std::nullopt;
    if (!source) {
        return std::nullopt;
    }
    const std::shared_ptr<BrowserScriptRunner> runner = currentRunner();
    if (!runner->isAvailable()) {
        return std::nullopt; // no hop to the worker, no wait on the trigger's way to the ring
    }
    auto box = std::make_shared<ResultBox>();
    scriptQueue().run([box, runner, text = *source] {
        std::optional<QString> result = runner->run(text);
        {
            QMutexLocker lock(&box->mutex);
            box->text = std::move(result);
        }
        box->done.release();
    });
    box->done.tryAcquire(1, int(syncLimit.count()));
    std::optional<QString> text;
    {
        QMutexLocker lock(&box->mutex);
        text = box->text;
    }
    return domainOf(text);
}

QCoro::Task<std::optional<QString>> BrowserDomainReader::currentDomainAsync(std::optional<QString> bundleID) {
    const std::optional<QString> source = bundleID ? script(*bundleID) : std::nullopt;
    if (!source) {
        co_return std::nullopt;
    }
    auto job = scriptQueue().call([runner = currentRunner(), text = *source] { return runner->run(text); });
    const std::optional<QString> text = co_await job;
    co_return domainOf(text);
}

void BrowserDomainReader::allowReading() {
    scriptQueue().run([runner = currentRunner()] {
        if (runner->allowReading() == BrowserReadAccess::turnedOn) {
            restartNotice().storeRelease(1);
        }
    });
}

bool BrowserDomainReader::takeRestartNotice() {
    return restartNotice().fetchAndStoreAcquire(0) != 0;
}

void BrowserDomainReader::setScriptRunner(std::shared_ptr<BrowserScriptRunner> runner) {
    QMutexLocker lock(&runnerMutex());
    runnerSlot() = runner ? std::move(runner) : std::make_shared<UnavailableBrowserScriptRunner>();
}

} // namespace tessarune
