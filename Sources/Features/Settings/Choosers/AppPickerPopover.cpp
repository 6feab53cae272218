#include "Features/Settings/Choosers/AppPickerPopover.hpp"

#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "Utilities/Localization.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tessarune::AppPickerPopover {

AppPickerGrid* open(AppCatalog& catalog, AppIconLoader& icons, const std::optional<QString>& selectedBundleID,
                    QWidget* anchor) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::stack);
    column->addWidget(plainLabel(L("起動するアプリを選択", "application chooser: title"), TextSize::sectionTitle, 1.0, content, QFont::DemiBold));
    auto* grid = new AppPickerGrid(catalog, icons, selectedBundleID, content);
    column->addWidget(grid);
    auto* popover = new PopoverFrame(content, width, 12, anchor);
    popover->setAccessibleName(L("起動するアプリを選択", "application chooser: title"));
    // Connected first, so that the popover closes before the caller hears of the pick: the pick may
    // rebuild the editor that owns the anchor.
    QObject::connect(grid, &AppPickerGrid::picked, popover, &PopoverFrame::dismiss);
    popover->open();
    return grid;
}

} // namespace tessarune::AppPickerPopover
