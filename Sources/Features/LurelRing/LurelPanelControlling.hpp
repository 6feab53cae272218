#pragma once

#include "Data/Models/CapturedTarget.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Models/OperationMode.hpp"
#include "Data/Models/RingAppearance.hpp"

#include <QPoint>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

// Looks up the menu that an open-menu item opens, as the snapshot holds it; null when it no longer
// exists.
using SubmenuResolver = std::function<SharedMenu(const QUuid&)>;

// What opening a menu with navigation needs. The menus are shared with the snapshot they were read
// from: a long list is never copied on its way to the panel.
struct ShowMenuRequest {
    SharedMenu root; // never null
    SubmenuResolver resolveSubmenu;
    OperationMode operationMode = OperationMode::releaseOrClick;
    int longPressDurationMS = 200;
    RingAppearance ringAppearance;
    QString currentMode;
    std::optional<QString> coreText;
    std::optional<QString> coreIconBundleID;
    bool releaseUsesMouseUp = false; // true for mouse triggers
    // Where the ring opens (desktop device pixels) instead of the pointer's place now: where a held
    // button went down.
    std::optional<QPoint> pointerAtPress;
};

// The ring panel as the trigger side drives it: one panel for the life of the process, opened at
// the pointer and closed again. Main thread only.
class LurelPanelControlling {
public:
    virtual ~LurelPanelControlling() = default;

    // True from the end of a show until a close starts.
    virtual bool isVisible() const = 0;
    // The application that was in front when the panel last opened.
    virtual std::optional<CapturedTarget> capturedTarget() const = 0;

    // Both are ignored while the panel is visible.
    virtual void showMenu(ShowMenuRequest request) = 0;
    // A flat ring of the given items without navigation.
    virtual void show(std::vector<MenuItem> items, QString currentMode, int longPressDurationMS,
                      RingAppearance ringAppearance) = 0;
    // Replaces the items of a shown flat ring; ignored while hidden.
    virtual void update(std::vector<MenuItem> items, QString currentMode) = 0;
    // Replaces the root menu of the shown panel in place (position, captured target and mode state
    // stay); ignored while hidden.
    virtual void reroot(SharedMenu to, SubmenuResolver resolveSubmenu, QString currentMode, std::optional<QString> coreText,
                        std::optional<QString> coreIconBundleID) = 0;
    // Closes with the close animation / at once; nothing happens while hidden.
    virtual void hide() = 0;
    virtual void hideImmediately() = 0;
    // The held trigger (hotkey or mouse button) was let go.
    virtual void handleRelease() = 0;

    // Called at the start of every close, animated or immediate.
    std::function<void()> onDidHide;
};

} // namespace tessarune
