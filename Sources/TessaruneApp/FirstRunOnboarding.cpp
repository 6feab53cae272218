/*
 * Passes the platform's permission and motion services, the relaunch callback and the practice
 * gate to a presenter that decides whether the window is shown, and reads the finished flag from
 * the user defaults.
 */
#include "TessaruneApp/FirstRunOnboarding.hpp"

#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "Features/Onboarding/OnboardingView.hpp"
#include "Features/Onboarding/OnboardingWindow.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"

namespace tessarune {

FirstRunOnboarding::FirstRunOnboarding(ApplicationRoot& root, std::function<void()> relaunch, UserDefaults defaults)
    : m_defaults(std::move(defaults)) {
    OnboardingServices services;
    services.permissions = root.platform().inputPermissions;
    services.relaunch = std::move(relaunch);
    // The motion settings and the gate are lent as raw pointers, so the root must outlive the
    // presenter.
    services.motion = root.platform().motion.get();
    services.gate = &root.practiceGate();
    m_presenter = std::make_unique<OnboardingPresenter>(std::move(services));
}

FirstRunOnboarding::~FirstRunOnboarding() = default;

void FirstRunOnboarding::show() {
    m_presenter->showIfNeeded();
}

bool FirstRunOnboarding::hasCompleted() const {
    return m_defaults.boolean(QLatin1String(OnboardingView::finishedKey));
}

} // namespace tessarune
