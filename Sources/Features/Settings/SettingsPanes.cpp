/*
 * Turns a selection into the widget that shows it. make() switches on the selection's kind, hands
 * the pane the parts of the environment it works with and names the result. The profile editor has
 * a helper of its own because its services must be assembled first. Several panes are handed
 * references or raw pointers into the environment, so it has to stay alive as long as they do.
 */
#include "Features/Settings/SettingsPanes.hpp"

#include "Features/Onboarding/PermissionChecklist.hpp"
#include "Features/Onboarding/PermissionSpec.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Features/Settings/Panes/AboutPane.hpp"
#include "Features/Settings/Panes/AppearancePane.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Features/Settings/Shared/SettingsEnvironment.hpp"
#include "Features/Settings/Shared/SettingsWindowModel.hpp"
#include "Utilities/LiveAppClock.hpp"
#include "Utilities/Localization.hpp"

#include <QWidget>

namespace tessarune {

namespace SettingsPanes {

namespace {

// An empty page that still carries the pane's name for assistive tools.
QWidget* emptyHost(const QString& accessibleName, QWidget* parent) {
    auto* host = new QWidget(parent);
    host->setAccessibleName(accessibleName);
    return host;
}

// The profile editor of `selection.bundleID` (absent: the global profile), on the window's selection.
QWidget* makeProfileEditor(const SettingsSelection& selection, SettingsWindowModel& model,
                           const SettingsEnvironment& environment, QWidget* parent) {
    // Made on the first call and kept until the program ends, so a pane may hold a reference to
    // it. It is used only when the environment brings no clock.
    static LiveAppClock liveClock;
    AppClock& clock = environment.clock != nullptr ? *environment.clock : liveClock;
    // editorChoosers() rather than the plain choosers member, because that call fills in the
    // applications, their catalog and their icons.
    MenuDetailColumn::Services detail{environment.editorChoosers(),
                                      // not owned: outlives the window
                                      std::shared_ptr<AppClock>(std::shared_ptr<AppClock>(), &clock),
                                      &environment.library, &environment.menus, &environment.settings};
    // The window's model serves as the MenuSelection, so the chosen menu and item are held there
    // and not in the pane.
    return new ProfileEditorPane(
        {environment.menus, clock, environment.choosers.recording, environment.motion.get(), std::move(detail)},
        selection.bundleID, model, parent);
}

} // namespace

QString objectName(SettingsSelection::Kind kind) {
    return QStringLiteral("settings.pane.") + SettingsSelection::kindName(kind);
}

QWidget* make(const SettingsSelection& selection, SettingsWindowModel& model, const SettingsEnvironment& environment,
              QWidget* parent) {
    using Kind = SettingsSelection::Kind;
    // Each case must assign this: the code after the switch dereferences it without a check, so a
    // new kind needs its own case.
    QWidget* pane = nullptr;
    switch (selection.kind) {
    case Kind::profile:
        pane = makeProfileEditor(selection, model, environment, parent);
        break;
    case Kind::library:
        pane = new LibraryPane(environment, parent);
        break;
    case Kind::appearance:
        // The screen layout goes in by reference and so must exist; the window support and the
        // motion settings go in as raw pointers, which are null when absent.
        if (environment.screens) {
            pane = new AppearancePane(environment.settings,
                                      {*environment.screens, environment.floatingWindows.get(), environment.motion.get()},
                                      parent);
        } else {
            // Without a screen layout there is nowhere to float the preview.
            pane = emptyHost(L("Lurel の見た目"), parent);
        }
        break;
    case Kind::excludedApps:
        pane = new ExcludedAppsPane(environment.settings, environment.runningApps, environment.installedApps,
                                    environment.appIcons, parent);
        break;
    case Kind::permissions:
        pane = new PermissionsPane(PermissionSpec::all(environment.permissions), environment.relaunch, parent);
        break;
    case Kind::about:
        pane = new AboutPane(environment.settings, environment.urlOpener, parent);
        break;
    }
    // The About pane's root keeps its own identifier; the host carries the pane's.
    if (pane->objectName().isEmpty()) {
        pane->setObjectName(objectName(selection.kind));
    }
    return pane;
}

} // namespace SettingsPanes

} // namespace tessarune
