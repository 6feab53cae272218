#pragma once

#include "Data/Models/DeviceOp.hpp"
#include "Data/Models/OperationMode.hpp"
#include "Data/Models/SystemOp.hpp"
#include "Data/Models/WindowOp.hpp"

#include <QString>

namespace tessarune::OperationNames {

// The names the editors show for the window, system and device operations and for the triggers'
// operation modes (through L), and the operations' symbol names (never translated). Short names and
// glyphs of the window operations repeat: the thirds share them with the halves and the centre.
QString displayName(WindowOp op);
QString shortName(WindowOp op);
QString glyph(WindowOp op);

QString displayName(SystemOp op);
QString glyph(SystemOp op);

QString displayName(DeviceOp op);
QString glyph(DeviceOp op);

QString displayName(OperationMode mode);

} // namespace tessarune::OperationNames
