#pragma once

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace tessarune {

// The dropdown that chooses the kind of an action: the face shows the chosen kind, the popover lists
// the kinds offered (an item's: all thirteen) in editor order. A click on the face opens it (never
// closes it); a pick writes the kind, even the one already chosen, then closes it; closing it
// otherwise writes nothing.
class ActionKindPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 230;
    static constexpr int popoverPadding = 6;

    // The kinds a host offers and the title it gives each.
    struct Offer {
        std::vector<Action::Kind> kinds;
        QString (*title)(Action::Kind);
    };
    // Every kind under its short title, as an item's action offers them.
    static Offer itemOffer();

    explicit ActionKindPicker(Action::Kind selected = Action::Kind::keystroke, QWidget* parent = nullptr);
    ActionKindPicker(Offer offer, Action::Kind selected, QWidget* parent = nullptr);
    ~ActionKindPicker() override;

    const std::vector<Action::Kind>& kinds() const { return m_offer.kinds; }
    Action::Kind selected() const { return m_selected; }
    // The owner's value changed.
    void setSelected(Action::Kind kind);
    bool showing() const { return m_showing; }

    DropdownChrome* face() const { return m_face; }
    PopoverFrame* popover() const { return m_popover; }
    DropdownOptionList* list() const { return m_list; }

signals:
    void kindPicked(Action::Kind kind);

private:
    void open();

    Offer m_offer;
    Action::Kind m_selected;
    bool m_showing = false;
    DropdownChrome* m_face;
    QPointer<PopoverFrame> m_popover;
    QPointer<DropdownOptionList> m_list;
};

} // namespace tessarune
