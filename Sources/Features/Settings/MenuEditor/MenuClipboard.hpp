#pragma once

#include "Data/Models/MenuItem.hpp"

#include <QUuid>

#include <variant>

namespace tessarune {

// The profile editor's own clipboard: a copied item, or a reference to a copied menu. It never
// reaches the desktop's clipboard and lives as long as the pane of one profile.
class MenuClipboard {
public:
    static MenuClipboard action(MenuItem item) { return MenuClipboard(std::move(item)); }
    static MenuClipboard menuRef(const QUuid& menuID) { return MenuClipboard(menuID); }

    const MenuItem* item() const { return std::get_if<MenuItem>(&m_value); }
    const QUuid* menuID() const { return std::get_if<QUuid>(&m_value); }

private:
    explicit MenuClipboard(std::variant<MenuItem, QUuid> value)
        : m_value(std::move(value)) {}

    std::variant<MenuItem, QUuid> m_value;
};

} // namespace tessarune
