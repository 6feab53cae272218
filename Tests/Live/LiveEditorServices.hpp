#pragma once

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Inspector/InspectorServices.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/TestEnvironment.hpp"

#include <memory>

namespace tessarune::live {

// What the Settings editors of a live test run on: a menus controller (its store is the host's
// choice), the library in a file under XDG_DATA_HOME, the applications of this desktop, the real
// file dialog for icon imports, and a key recording hub of their own.
struct LiveEditorServices {
    MenusController menus;
    GlobalLibraryController library;
    KeyRecordingHub hub{nullptr, nullptr};
    std::unique_ptr<XdgDesktopAppIndex> apps = std::make_unique<XdgDesktopAppIndex>();
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog catalog{*apps};

    void loadLibrary() {
        library.setup(std::make_shared<GlobalLibraryStore>(qEnvironmentVariable("XDG_DATA_HOME") +
                                                           QStringLiteral("/library.json")));
        test::awaitTask(library.load());
    }

    InspectorServices services(std::shared_ptr<AppClock> clock) {
        InspectorServices services;
        services.clock = std::move(clock);
        services.library = &library;
        services.menus = &menus;
        services.apps = apps.get();
        services.appCatalog = &catalog;
        services.appIcons = &icons;
        services.recording = &hub;
        services.iconFiles = std::make_shared<DialogIconFileChooser>();
        return services;
    }
};

} // namespace tessarune::live
