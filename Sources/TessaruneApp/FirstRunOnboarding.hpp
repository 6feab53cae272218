/*
 * Gives the start-up sequence one call to open the first-run window if needed and one to learn
 * whether it was finished.
 */
#pragma once

#include "TessaruneApp/RingRuntime.hpp"
#include "Utilities/UserDefaults.hpp"

#include <memory>

namespace tessarune {

class ApplicationRoot;
class OnboardingPresenter;

// The first-run window as the start-up sequence opens it.
class FirstRunOnboarding final : public Onboarding {
public:
    FirstRunOnboarding(ApplicationRoot& root, std::function<void()> relaunch,
                       UserDefaults defaults = UserDefaults::standard());
    // Defined out of line, since unique_ptr can delete only a complete OnboardingPresenter.
    ~FirstRunOnboarding() override;

    void show() override;
    bool hasCompleted() const override;

private:
    std::unique_ptr<OnboardingPresenter> m_presenter;
    UserDefaults m_defaults;
};

} // namespace tessarune
