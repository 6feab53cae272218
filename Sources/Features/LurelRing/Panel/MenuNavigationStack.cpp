#include "Features/LurelRing/Panel/MenuNavigationStack.hpp"

#include <algorithm>

namespace tessarune {

MenuNavigationStack::MenuNavigationStack(Menu root) { m_menus.push_back(std::move(root)); }

void MenuNavigationStack::push(Menu menu) {
    const bool onStack =
        std::any_of(m_menus.begin(), m_menus.end(), [&](const Menu& entered) { return entered.id() == menu.id(); });
    if (!onStack) {
        m_menus.push_back(std::move(menu));
    }
}

bool MenuNavigationStack::pop() {
    if (m_menus.size() < 2) {
        return false;
    }
    m_menus.pop_back();
    return true;
}

} // namespace tessarune
