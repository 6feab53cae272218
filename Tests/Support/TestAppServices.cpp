/*
 * Builds the set of application services that tests share. One URL opener, made from the caller's
 * process runner, serves both the update channel and the feedback sender, while preferences are
 * replaced by a service that ends the process when touched.
 */
#include "Support/TestAppServices.hpp"

#include "Core/Services/Boundaries/PreferencesService.hpp"
#include "Core/Services/Implementations/URLOpener.hpp"
#include "Distribution/DistributionEnvironment.hpp"
#include "Distribution/FeedbackSender.hpp"
#include "Distribution/UpdateChannel.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune::test {

namespace {

// Any use is a fault of the test that reached it.
class UnimplementedPreferencesService final : public PreferencesService {
public:
    QCoro::Task<std::optional<JsonValue>> get(QString key) override {
        qFatal("unimplemented: PreferencesService.get(%s)", qUtf8Printable(key));
        // Not reached, since qFatal ends the process, but a co_return is what makes the body a
        // coroutine.
        co_return std::nullopt;
    }
    QCoro::Task<> set(JsonValue, QString key) override {
        qFatal("unimplemented: PreferencesService.set(%s)", qUtf8Printable(key));
        co_return;
    }
};

} // namespace

const AppServices& testAppServices(std::shared_ptr<ProcessRunner> processes) {
    const auto opener = std::make_shared<URLOpener>(std::move(processes), URLOpener::liveConfig());
    // Initialised by the first call only, so that call's process runner stays in use; a later call
    // gets the same object whatever it passes.
    static const AppServices services{
        std::make_shared<UnimplementedPreferencesService>(),
        std::make_shared<NoOpCrashReporter>(),
        std::make_shared<NoOpAnalytics>(),
        std::make_shared<ManualUpdateChannel>(AppServices::placeholderReleaseURL, opener),
        std::make_shared<MailtoFeedbackSender>(AppServices::placeholderFeedbackAddress, opener),
        std::make_shared<DirectDistribution>(),
    };
    return services;
}

} // namespace tessarune::test
