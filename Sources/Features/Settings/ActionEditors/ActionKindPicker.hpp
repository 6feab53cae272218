#pragma once

#include "DesignSystem/Components/ChoiceDropdown.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"

#include <vector>

namespace tessarune {

// The dropdown that chooses the kind of an action: the face shows the chosen kind, the list the kinds
// offered (an item's: all thirteen) in editor order. A pick writes the kind, even the one already
// chosen; closing the list otherwise writes nothing.
class ActionKindPicker : public ChoiceDropdown {
    Q_OBJECT
public:
    // The kinds a host offers and the title it gives each.
    struct Offer {
        std::vector<Action::Kind> kinds;
        QString (*title)(Action::Kind);
    };
    // Every kind under its short title, as an item's action offers them.
    static Offer itemOffer();

    explicit ActionKindPicker(Action::Kind selected = Action::Kind::keystroke, QWidget* parent = nullptr);
    ActionKindPicker(Offer offer, Action::Kind selected, QWidget* parent = nullptr);

    const std::vector<Action::Kind>& kinds() const { return m_offer.kinds; }
    Action::Kind selected() const { return m_selected; }
    // The owner's value changed.
    void setSelected(Action::Kind kind);

signals:
    void kindPicked(Action::Kind kind);

private:
    Offer m_offer;
    Action::Kind m_selected;
};

} // namespace tessarune
