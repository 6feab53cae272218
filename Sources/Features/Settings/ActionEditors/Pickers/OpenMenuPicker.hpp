#pragma once

#include "Data/Models/Menu.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace tessarune {

class DropdownChrome;
class DropdownOptionList;
class PopoverFrame;

// The dropdown that chooses the menu an item opens, among the candidates it is given, in their order.
// An id that names no candidate shows as no choice (not in placeholder style, since an id is set).
class OpenMenuPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int popoverWidth = 230;
    static constexpr int popoverPadding = 6;

    OpenMenuPicker(std::optional<QUuid> selectedID, std::vector<Menu> candidates, QWidget* parent = nullptr);
    ~OpenMenuPicker() override;

    void setSelectedID(std::optional<QUuid> id);
    const std::vector<Menu>& candidates() const { return m_candidates; }
    bool showing() const { return m_showing; }
    // The symbol shown for a menu: its symbol icon, else the symbol of its type.
    static QString symbolFor(const Menu& menu);

    DropdownChrome* face() const { return m_face; }
    PopoverFrame* popover() const;
    DropdownOptionList* list() const;
    QWidget* emptyText() const { return m_empty; }

signals:
    void menuPicked(const QUuid& id);

private:
    void open();
    void refreshFace();
    const Menu* selectedMenu() const;

    std::optional<QUuid> m_selectedID;
    std::vector<Menu> m_candidates;
    bool m_showing = false;
    DropdownChrome* m_face;
    QPointer<PopoverFrame> m_popover;
    QPointer<DropdownOptionList> m_list;
    QPointer<QWidget> m_empty;
};

} // namespace tessarune
