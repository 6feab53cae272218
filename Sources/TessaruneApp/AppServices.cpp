/*
 * Builds two sets of services, one live and one for previews, each a function-local static made at
 * its first use. The preview set starts as a copy of the live one, so both share every service but
 * the preferences. The preferences object holds no state and forwards to the shared settings
 * store, so both sets read and write the same values.
 */
#include "TessaruneApp/AppServices.hpp"

#include "Core/Services/Boundaries/PreferencesService.hpp"
#include "Core/Services/Implementations/URLOpener.hpp"
#include "Data/Persistence/SettingsStore.hpp"
#include "Distribution/DistributionEnvironment.hpp"
#include "Distribution/FeedbackSender.hpp"
#include "Distribution/UpdateChannel.hpp"
#include "Utilities/JsonReader.hpp"

#include <QString>

namespace tessarune {

namespace {

// Forwards to the process's settings store.
class LiveSettingsStore final : public PreferencesService {
public:
    QCoro::Task<std::optional<JsonValue>> get(QString key) override {
        auto reading = SettingsStore::shared().get(std::move(key));
        co_return co_await reading;
    }
    QCoro::Task<> set(JsonValue value, QString key) override {
        auto writing = SettingsStore::shared().set(std::move(value), std::move(key));
        co_await writing;
    }
};

std::shared_ptr<URLOpener> desktopOpener(std::shared_ptr<ProcessRunner> processes) {
    return std::make_shared<URLOpener>(std::move(processes), URLOpener::liveConfig());
}

} // namespace

const QString AppServices::placeholderFeedbackAddress = QStringLiteral("feedback@example.com");
const QString AppServices::placeholderReleaseURL = QStringLiteral("https://example.com/tessarune/releases");

const AppServices& AppServices::live(std::shared_ptr<ProcessRunner> processes) {
    // Only the call that makes the set uses `processes`; later calls get the same set whatever
    // they pass. When preview() comes first, its argument is the one that counts.
    static const AppServices services{
        std::make_shared<LiveSettingsStore>(),
        std::make_shared<NoOpCrashReporter>(),
        std::make_shared<NoOpAnalytics>(),
        std::make_shared<UnavailableUpdateChannel>(),
        std::make_shared<MailtoFeedbackSender>(placeholderFeedbackAddress, desktopOpener(processes)),
        std::make_shared<DirectDistribution>(),
    };
    return services;
}

const AppServices& AppServices::preview(std::shared_ptr<ProcessRunner> processes) {
    static const AppServices services = [&] {
        // Copies the pointers, not the services behind them.
        AppServices copy = live(processes);
        copy.preferencesService = std::make_shared<LiveSettingsStore>();
        return copy;
    }();
    return services;
}

} // namespace tessarune
