#pragma once

#include "Data/Models/Menu.hpp"

#include <vector>

namespace tessarune {

// Which menu the shown panel is in: the root that was opened, then each sub-menu entered from it.
// Never empty: the root cannot be popped. The menus are shared, never copied: a snapshot held here
// stays as it was read while the store publishes new ones.
class MenuNavigationStack {
public:
    explicit MenuNavigationStack(SharedMenu root);
    explicit MenuNavigationStack(Menu root);

    const Menu& root() const { return *m_menus.front(); }
    const Menu& current() const { return *m_menus.back(); }
    const SharedMenu& currentShared() const { return m_menus.back(); }
    bool isAtRoot() const { return m_menus.size() == 1; }
    int depth() const { return static_cast<int>(m_menus.size()); }

    // Refused when a menu with the same id is already on the stack, so a menu that opens itself
    // (or one it was entered from) cannot grow the stack without end.
    void push(SharedMenu menu);
    void push(Menu menu);
    // False at the root, which stays.
    bool pop();

private:
    std::vector<SharedMenu> m_menus;
};

} // namespace tessarune
