#pragma once

#include "Data/Models/MenuItem.hpp"

#include <QString>
#include <QUuid>

#include <optional>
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

// Who keeps the clipboard and its copy notice (the profile editor); the menu detail copies into it
// and pastes from it.
class MenuClipboardKeeper {
public:
    virtual const std::optional<MenuClipboard>& clipboard() const = 0;
    // Puts `content` into the clipboard and raises a copy notice named `name`.
    virtual void setCopied(MenuClipboard content, const QString& name) = 0;

protected:
    ~MenuClipboardKeeper() = default;
};

} // namespace tessarune
