#pragma once

#include "Features/Settings/Shared/SettingsSelection.hpp"

class QWidget;

namespace tessarune {

class SettingsWindowModel;
struct SettingsEnvironment;

namespace SettingsPanes {

// The one place that builds the detail pane for a selection. Every pane gets an object name
// "settings.pane." + the selection's kind.
QWidget* make(const SettingsSelection& selection, SettingsWindowModel& model, const SettingsEnvironment& environment,
              QWidget* parent);

QString objectName(SettingsSelection::Kind kind);

} // namespace SettingsPanes

} // namespace tessarune
