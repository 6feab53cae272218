#pragma once

#include "Features/Settings/Choosers/AppCatalog.hpp"

#include <optional>

class QWidget;

namespace tessarune {

class AppIconLoader;
class AppPickerGrid;

// The application chooser of every action editor: the application grid under the title
// "起動するアプリを選択" in the Settings window's popover, opened by `anchor` and kept on its screen.
// A pick closes the popover before the grid's picked signal reaches the caller's connections. Deletes
// itself once closed.
namespace AppPickerPopover {

inline constexpr int width = 340;

// The grid of the popover just opened (PopoverFrame::holding finds the popover).
AppPickerGrid* open(AppCatalog& catalog, AppIconLoader& icons, const std::optional<QString>& selectedBundleID,
                    QWidget* anchor);

} // namespace AppPickerPopover

} // namespace tessarune
