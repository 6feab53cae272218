#pragma once

#include "Features/Settings/ProfileEditor/ProfileEditorModel.hpp"

#include <optional>

namespace tessarune::test {

// The selected menu and item, kept by a test host as the Settings window keeps them and told to a
// profile editor pane as the window tells it: every menu set, an item only when it changes. `pane`
// (a pointer or std::unique_ptr) may still be empty when this is made; it is read on each call.
template <typename PanePointer>
ProfileEditorModel::Selection windowSelection(std::optional<QUuid>& menu, std::optional<QUuid>& item,
                                              const PanePointer& pane) {
    return {[&menu] { return menu; },
            [&menu, &pane](std::optional<QUuid> id) {
                menu = id;
                pane->model().selectionChanged();
            },
            [&item, &pane](std::optional<QUuid> id) {
                if (id != item) {
                    item = id;
                    pane->model().itemSelectionChanged();
                }
            },
            [&item] { return item; }};
}

} // namespace tessarune::test
