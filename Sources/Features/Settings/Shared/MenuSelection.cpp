/*
 * Holds the selected menu and item; each setter stores the id before it signals, so a listener
 * reads the new one, and leaves the other id alone.
 */
#include "Features/Settings/Shared/MenuSelection.hpp"

namespace tessarune {

MenuSelection::MenuSelection(QObject* parent)
    : QObject(parent) {}

void MenuSelection::setSelectedMenuID(std::optional<QUuid> id) {
    if (id != m_selectedMenuID) {
        m_selectedMenuID = id;
        emit selectedMenuIDChanged();
    }
}

void MenuSelection::setSelectedItemID(std::optional<QUuid> id) {
    if (id != m_selectedItemID) {
        m_selectedItemID = id;
        emit selectedItemIDChanged();
    }
}

} // namespace tessarune
