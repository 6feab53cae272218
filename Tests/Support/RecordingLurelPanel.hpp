/*
 * Stands in for the ring panel in tests: requests are appended to one ordered list, and the
 * payloads that took effect are kept beside it. The `visible` flag ties the two together: opening
 * requests keep their payload only while it is false, update and reroot only while it is true.
 * Both hide requests end in close(), which clears the flag and tells the owner.
 */
#pragma once

#include "Features/LurelRing/LurelPanelControlling.hpp"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace tessarune::test {

// A ring panel that only records what it is asked, with the real panel's visibility rules: a show
// while visible is ignored, every close reports through onDidHide.
class RecordingLurelPanel final : public LurelPanelControlling {
public:
    enum class Call { showMenu, show, update, reroot, hide, hideImmediately, handleRelease };

    // Grows even when the panel ignores the request: two showMenu() calls in a row leave two
    // entries here and one in shownMenus.
    std::vector<Call> calls;
    std::vector<ShowMenuRequest> shownMenus;
    struct Reroot {
        Menu to;
        QString currentMode;
        std::optional<QString> coreText;
        std::optional<QString> coreIconBundleID;
    };
    std::vector<Reroot> reroots;
    struct Flat {
        std::vector<MenuItem> items;
        QString currentMode;
    };
    std::vector<Flat> flats; // show() and update()
    bool visible = false;

    bool isVisible() const override { return visible; }
    std::optional<CapturedTarget> capturedTarget() const override { return std::nullopt; }

    void showMenu(ShowMenuRequest request) override {
        calls.push_back(Call::showMenu);
        if (!visible) {
            shownMenus.push_back(std::move(request));
            visible = true;
        }
    }
    void show(std::vector<MenuItem> items, QString currentMode, int, RingAppearance) override {
        calls.push_back(Call::show);
        if (!visible) {
            flats.push_back({std::move(items), std::move(currentMode)});
            visible = true;
        }
    }
    void update(std::vector<MenuItem> items, QString currentMode) override {
        calls.push_back(Call::update);
        if (visible) {
            flats.push_back({std::move(items), std::move(currentMode)});
        }
    }
    void reroot(SharedMenu to, SubmenuResolver, QString currentMode, std::optional<QString> coreText,
                std::optional<QString> coreIconBundleID) override {
        calls.push_back(Call::reroot);
        if (visible) {
            // Copies the menu, so `to` must point at one whenever the panel is visible. The
            // resolver is not kept.
            reroots.push_back({*to, std::move(currentMode), std::move(coreText), std::move(coreIconBundleID)});
        }
    }
    void hide() override {
        calls.push_back(Call::hide);
        close();
    }
    void hideImmediately() override {
        calls.push_back(Call::hideImmediately);
        close();
    }
    // Leaves the panel visible; a test that wants the release to close it calls close() itself.
    void handleRelease() override { calls.push_back(Call::handleRelease); }

    // The panel closing by itself: a click outside, Escape, an item run.
    void close() {
        if (visible) {
            // Cleared before the callback, so a handler sees a closed panel, and a nested close()
            // does not report twice.
            visible = false;
            if (onDidHide) {
                onDidHide();
            }
        }
    }
    int count(Call call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

} // namespace tessarune::test
