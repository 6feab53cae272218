/*
 * Shows a chosen action kind on a dropdown face and offers a host's list of kinds beneath it. Rows
 * and kinds are matched by position alone: the options callback and the pick handler both read
 * m_offer.kinds, so the list must keep its order while it is shown. A pick updates the face first
 * and is then announced through kindPicked.
 */
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"

#include "DesignSystem/A11y.hpp"

namespace tessarune {

ActionKindPicker::Offer ActionKindPicker::itemOffer() {
    return {ActionKinds::all(), &ActionKinds::label};
}

ActionKindPicker::ActionKindPicker(Action::Kind selected, QWidget* parent)
    : ActionKindPicker(itemOffer(), selected, parent) {}

ActionKindPicker::ActionKindPicker(Offer offer, Action::Kind selected, QWidget* parent)
    : ChoiceDropdown(parent)
    , m_offer(std::move(offer))
    , m_selected(selected) {
    setObjectName(A11y::actionPickers::actionKind);
    setSelected(selected);
    setOptionsSource([this] {
        std::vector<Option> options;
        options.reserve(m_offer.kinds.size());
        for (const Action::Kind kind : m_offer.kinds) {
            options.push_back({ActionKinds::symbol(kind), m_offer.title(kind), kind == m_selected,
                               ActionKinds::unavailableReason(kind)});
        }
        return options;
    });
    connect(this, &ChoiceDropdown::picked, this, [this](int row) {
        // Guards the index below, since the row comes from the base class.
        if (row < 0 || row >= int(m_offer.kinds.size())) {
            return;
        }
        // Selected before the signal, so a slot that asks selected() already gets the new kind.
        setSelected(m_offer.kinds[size_t(row)]);
        emit kindPicked(m_selected);
    });
}

void ActionKindPicker::setSelected(Action::Kind kind) {
    m_selected = kind;
    face()->setSystemImage(ActionKinds::symbol(kind));
    face()->setTitle(m_offer.title(kind), false);
    // A kind that cannot run here, stored before or elsewhere: a reader on the face hears why.
    face()->setAccessibleDescription(ActionKinds::unavailableReason(kind).value_or(QString()));
}

} // namespace tessarune
