#pragma once

#include "Features/Settings/Choosers/AppCatalog.hpp"

#include <functional>
#include <optional>

class QWidget;

namespace tessarune {

class AppIconLoader;
class PopoverFrame;

// The application chooser of every action editor: the application grid under the title
// "起動するアプリを選択" in the Settings window's popover, opened by `anchor` and kept on its screen.
// A pick is handed on and closes the popover. Deletes itself once closed.
namespace AppPickerPopover {

inline constexpr int width = 340;

PopoverFrame* open(AppCatalog& catalog, AppIconLoader& icons, const std::optional<QString>& selectedBundleID,
                   QWidget* anchor, std::function<void(const InstalledApp&)> onPick);

} // namespace AppPickerPopover

} // namespace tessarune
