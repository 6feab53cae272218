#pragma once

#include <QString>

#include <memory>

namespace tessarune {

class AnalyticsClient;
class CrashReporter;
class DistributionEnvironment;
class FeedbackSender;
class PreferencesService;
class ProcessRunner;
class UpdateChannel;

// The application-wide services as one set, with the values for the running program and for
// previews of views (the tests' set is in their support library). The running program reads none of
// them: it makes its update channel itself.
struct AppServices {
    std::shared_ptr<PreferencesService> preferencesService;
    std::shared_ptr<CrashReporter> crashReporter;
    std::shared_ptr<AnalyticsClient> analyticsClient;
    std::shared_ptr<UpdateChannel> updateChannel;
    std::shared_ptr<FeedbackSender> feedbackSender;
    std::shared_ptr<DistributionEnvironment> distributionEnvironment;

    static const QString placeholderFeedbackAddress;
    static const QString placeholderReleaseURL;

    // Made once per process each. The live preferences are the shared settings store.
    static const AppServices& live(std::shared_ptr<ProcessRunner> processes);
    // The live values, with the settings store kept as its own preview value.
    static const AppServices& preview(std::shared_ptr<ProcessRunner> processes);
};

} // namespace tessarune
