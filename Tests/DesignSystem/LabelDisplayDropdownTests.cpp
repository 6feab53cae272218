/*
 * Opens the label display dropdown for each inherited value, once with nothing selected and once
 * with a fixed choice, and checks that no row's title is shortened. The dropdown is shown at a set
 * width and opened by a click on its face, and the list in its popover is then measured row by
 * row.
 */
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/LabelDisplayDropdown.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

TEST(LabelDisplayDropdownList, EveryRowShowsItsWholeTitle) {
    using LabelDisplay = RingAppearance::LabelDisplay;
    // The follow option names the inherited value: the longest title is the one with the longest label.
    for (const LabelDisplay inherited : allCases<LabelDisplay>()) {
        // The empty optional means that no value of its own is selected.
        for (const std::optional<LabelDisplay> selection :
             {std::optional<LabelDisplay>(), std::optional(LabelDisplay::iconAndText)}) {
            LabelDisplayDropdown dropdown;
            dropdown.setInherited(inherited);
            dropdown.setSelection(selection);
            dropdown.resize(240, dropdown.sizeHint().height());
            dropdown.show();
            clickAt(dropdown.face(), QRectF(dropdown.face()->rect()).center());
            ASSERT_TRUE(dropdown.popover());
            // Pending layout and resize events must have run before widths are read.
            drainEvents();
            EXPECT_GE(dropdown.popover()->width(), LabelDisplayDropdown::popoverWidth);
            ASSERT_EQ(dropdown.list()->options().size(), 4u);
            for (int row = 0; row < 4; ++row) {
                const DropdownOptionRow::Option& option = dropdown.list()->options()[size_t(row)];
                // shownTitle gives the title as it fits the row's width, so any difference from
                // the full title means it was cut.
                EXPECT_EQ(DropdownOptionRow::shownTitle(option, dropdown.list()->rowRect(row).width()), option.title)
                    << "cut in a popover " << dropdown.popover()->width() << " wide";
            }
            if (inherited == LabelDisplay::iconAndText && !selection) {
                dropdown.popover()->grab().save(artifactsDir() + QStringLiteral("/label-display-list.png"));
            }
            // Closed and drained before the dropdown goes out of scope, so the next round starts
            // without an open popover.
            dropdown.popover()->close();
            drainEvents();
        }
    }
}
