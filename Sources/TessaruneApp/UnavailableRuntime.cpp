/*
 * Calls to show, bind or open something end in a log message at most, and the items and menus
 * passed in are used only for their count. Whether the onboarding was finished is still looked up
 * in the defaults at each call.
 */
#include "TessaruneApp/UnavailableRuntime.hpp"

#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

void UnavailableRingRuntime::show(std::vector<MenuItem> items, QString, int64_t, RingAppearance) {
    AppLog::app().warning(QStringLiteral("The ring is not part of this build; %1 items are not shown").arg(items.size()));
}

void UnavailableRingRuntime::rebind(const std::vector<Menu>& menus) {
    // Binding again stays quiet: a call with 3 menus and then one with 5 leave a single warning,
    // naming 3.
    if (!m_told) {
        m_told = true;
        AppLog::app().warning(
            QStringLiteral("The ring is not part of this build; the triggers of %1 menus are not bound").arg(menus.size()));
    }
}

void UnavailableRingRuntime::openDefaultRing() {
    AppLog::app().warning(QStringLiteral("The ring is not part of this build; the default ring does not open"));
}

UnavailableOnboarding::UnavailableOnboarding(UserDefaults defaults)
    : m_defaults(std::move(defaults)) {}

void UnavailableOnboarding::show() {
    AppLog::app().notice(QStringLiteral("The onboarding window is not part of this build"));
}

bool UnavailableOnboarding::hasCompleted() const {
    return m_defaults.boolean(QString(finishedKey));
}

} // namespace tessarune
