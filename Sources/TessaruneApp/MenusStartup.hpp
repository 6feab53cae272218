#pragma once

#include "Data/Models/KeyCombo.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tessarune {

class BoardStoring;
class DefaultBrowser;
class DesktopAppIndex;
class MenusController;

// The launch steps of the menus, in order: the boards migrated once (when they can be read), the default profile whenever the
// store holds none, the Arc starter when Arc is installed and the media-player starters of installed
// applications once each, and the default triggers of the global main menu once. The starter of the
// default browser, when it is another known browser, waits for the desktop's answer apart, so that
// the triggers need not. Applications named by their macOS identifier are looked up through the
// alias table; only installed ones are seeded, under their desktop-entry id.
class MenusStartup {
public:
    struct Environment {
        DesktopAppIndex& apps;
        DefaultBrowser& defaultBrowser;
        // Whether an application key names a browser whose current site can be read.
        std::function<bool(const QString& appKey)> isKnownBrowser;
        // How long seeding waits for the first reading of the applications; past it, seeding goes on
        // with what has been read (nothing), so no applications folder can hold up the launch.
        int appsWaitLimitMs = 5000;
    };

    MenusStartup() = delete;

    // Without a board store (the boards cannot be opened) nothing is migrated; the rest runs.
    // Answers whether this launch converted boards.
    static QCoro::Task<bool> run(MenusController& controller, BoardStoring* boards,
                             std::optional<KeyCombo> globalHotkey, Environment environment);
    // Asks the desktop for its default browser and, once it answers, seeds that browser's starter
    // (once) into the menus as they then stand, and publishes them. Meant to run after `run`, on the
    // side: the answer can take a while. Answers whether a starter was seeded.
    static QCoro::Task<bool> seedDefaultBrowserStarter(MenusController& controller, Environment environment);

    // The installed desktop entry of an application named by its macOS identifier.
    static std::optional<QString> installedAppID(const QString& bundleID, DesktopAppIndex& apps);
    // The id the starter content stores for it: the identifier unchanged for the applications that
    // follow the desktop's defaults (looked up when used), else the installed alias, else the most
    // common alias, else the identifier unchanged.
    static QString resolvedAppID(const QString& bundleID, DesktopAppIndex& apps);
};

} // namespace tessarune
