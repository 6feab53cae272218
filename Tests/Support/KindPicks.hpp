#pragma once

#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/TestEnvironment.hpp"

#include <algorithm>

namespace tessarune::test {

// Picks `kind` as a user does with the pointer: a click on the face opens the list, a click on the
// kind's row picks it (a row that cannot be picked leaves the list open).
inline void pickKind(ActionKindPicker& picker, Action::Kind kind) {
    clickAt(picker.face(), QRectF(picker.face()->rect()).center());
    drainEvents();
    const auto& kinds = picker.kinds();
    const int row = int(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
    if (picker.list() != nullptr) {
        clickAt(picker.list()->viewport(), QRectF(picker.list()->rowRect(row)).center());
    }
    drainEvents();
}

} // namespace tessarune::test
