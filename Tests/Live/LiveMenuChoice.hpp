#pragma once

#include "LiveSupport.hpp"

#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessarune::live {

// Opens the kind dropdown with a click on its face and clicks the row of `kind`; done once the
// popover has closed.
inline void chooseKind(LiveInput& input, ActionKindPicker* picker, Action::Kind kind) {
    input.click(picker->face());
    ASSERT_TRUE(waitUntil([&] { return picker->popover() && picker->popover()->isVisible(); }));
    const auto& kinds = picker->kinds();
    const int row = int(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
    input.click(picker->list()->viewport(), picker->list()->rowRect(row).center());
    ASSERT_TRUE(waitUntil([&] { return !picker->showing(); }));
}

} // namespace tessarune::live
