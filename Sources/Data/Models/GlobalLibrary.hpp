#pragma once

#include "Data/Models/SavedAction.hpp"
#include "Data/Models/SavedTrigger.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>

#include <vector>

namespace tessarune {

// The user's library of saved triggers and actions, with the order in which it lists the groups of
// saved actions. The record enforces no relation between its lists; the library store keeps them in
// step.
struct GlobalLibrary {
    std::vector<SavedTrigger> savedTriggers;
    std::vector<SavedAction> savedActions;
    std::vector<QString> actionGroupOrder;

    static const GlobalLibrary empty;

    JsonValue toJson() const;
    // Every key may be missing or null (an empty list); any element that fails fails the library.
    static GlobalLibrary fromJson(const JsonReader& reader);

    bool operator==(const GlobalLibrary& other) const;
};

inline const GlobalLibrary GlobalLibrary::empty{};

size_t qHash(const GlobalLibrary& library, size_t seed = 0) noexcept;

} // namespace tessarune
