/*
 * Keeps the path of entered menus in one vector, root at the front and current menu at the back,
 * with the by-value overloads wrapping their menu and forwarding to the shared ones.
 */
#include "Features/LurelRing/Panel/MenuNavigationStack.hpp"

#include <algorithm>
#include <memory>

namespace tessarune {

MenuNavigationStack::MenuNavigationStack(SharedMenu root) { m_menus.push_back(std::move(root)); }

MenuNavigationStack::MenuNavigationStack(Menu root)
    : MenuNavigationStack(std::make_shared<const Menu>(std::move(root))) {}

void MenuNavigationStack::push(SharedMenu menu) {
    // Ids are compared, not pointers, so a newer snapshot of an entered menu is refused too.
    const bool onStack = std::any_of(m_menus.begin(), m_menus.end(),
                                     [&](const SharedMenu& entered) { return entered->id() == menu->id(); });
    if (!onStack) {
        m_menus.push_back(std::move(menu));
    }
}

void MenuNavigationStack::push(Menu menu) { push(std::make_shared<const Menu>(std::move(menu))); }

bool MenuNavigationStack::pop() {
    if (m_menus.size() < 2) {
        return false;
    }
    m_menus.pop_back();
    return true;
}

} // namespace tessarune
