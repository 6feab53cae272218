#pragma once

#include "Data/Models/Menu.hpp"
#include "DesignSystem/Components/ChoiceDropdown.hpp"

#include <optional>
#include <vector>

namespace tessarune {

// The dropdown that chooses the menu an item opens, among the candidates it is given, in their order;
// with no candidate its list says there is none to choose. An id that names no candidate shows as no
// choice (not in placeholder style, since an id is set).
class OpenMenuPicker : public ChoiceDropdown {
    Q_OBJECT

public:
    OpenMenuPicker(std::optional<QUuid> selectedID, std::vector<Menu> candidates, QWidget* parent = nullptr);

    void setSelectedID(std::optional<QUuid> id);
    const std::vector<Menu>& candidates() const { return m_candidates; }
    // The symbol shown for a menu: its symbol icon, else the symbol of its type.
    static QString symbolFor(const Menu& menu);

signals:
    void menuPicked(const QUuid& id);

private:
    void refreshFace();
    const Menu* selectedMenu() const;

    std::optional<QUuid> m_selectedID;
    std::vector<Menu> m_candidates;
};

} // namespace tessarune
