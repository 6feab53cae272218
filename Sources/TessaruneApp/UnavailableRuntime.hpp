#pragma once

#include "TessaruneApp/RingRuntime.hpp"
#include "Utilities/UserDefaults.hpp"

namespace tessarune {

// Stands in for the ring runtime until it is part of the build: it binds nothing and shows nothing,
// and says so in the log instead of pretending to work.
class UnavailableRingRuntime final : public RingRuntime {
public:
    void show(std::vector<MenuItem> items, QString currentMode, int64_t longPressDurationMS,
              RingAppearance ringAppearance) override;
    std::optional<CapturedTarget> capturedTarget() const override { return std::nullopt; }
    void setMenuNavigator(MenusController&) override {}
    int64_t longPressDurationMS() const override { return m_longPressDurationMS; }
    void setLongPressDurationMS(int64_t ms) override { m_longPressDurationMS = ms; }
    void setRingAppearance(RingAppearance) override {}
    void setExcludedAppKeys(QSet<QString>) override {}
    void rebind(const std::vector<Menu>& menus) override;
    void handleCoreSwitch() override {}
    void openDefaultRing() override;
    bool isKnownBrowser(const std::optional<QString>&) const override { return false; }
    std::optional<QString> domain(const QString&) override { return std::nullopt; }
    void setCoordinatorItems(std::vector<MenuItem>) override {}
    void updateCoordinatorLongPressDurationMS(int64_t) override {}
    void updateCoordinatorRingAppearance(RingAppearance) override {}

private:
    int64_t m_longPressDurationMS = 200;
    bool m_told = false;
};

// Stands in for the first-run window until it is part of the build: whether the onboarding was
// finished is read from the user defaults; showing it only logs that it is unavailable.
class UnavailableOnboarding final : public Onboarding {
public:
    static constexpr QLatin1StringView finishedKey{"hasFinishedOnboarding"};

    explicit UnavailableOnboarding(UserDefaults defaults = UserDefaults::standard());
    void show() override;
    bool hasCompleted() const override;

private:
    UserDefaults m_defaults;
};

} // namespace tessarune
