#pragma once

#include "Features/Settings/SettingsSelection.hpp"

class QWidget;

namespace tessarune {

class SettingsWindowModel;
struct SettingsEnvironment;

namespace SettingsPanes {

// The one place that builds the detail pane for a selection. The profile editor, the library, the
// appearance pane and the excluded-applications pane are empty hosts here until they exist: plug each
// in at its case. Every pane gets an object name "settings.pane." + the selection's kind.
QWidget* make(const SettingsSelection& selection, SettingsWindowModel& model, const SettingsEnvironment& environment,
              QWidget* parent);

QString objectName(SettingsSelection::Kind kind);

} // namespace SettingsPanes

} // namespace tessarune
