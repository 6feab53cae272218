#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Spacing.hpp"

#include <QVBoxLayout>

namespace tessarune {

ActionKindPicker::Offer ActionKindPicker::itemOffer() {
    return {ActionKinds::all(), &ActionKinds::label};
}

ActionKindPicker::ActionKindPicker(Action::Kind selected, QWidget* parent)
    : ActionKindPicker(itemOffer(), selected, parent) {}

ActionKindPicker::ActionKindPicker(Offer offer, Action::Kind selected, QWidget* parent)
    : QWidget(parent)
    , m_offer(std::move(offer))
    , m_selected(selected)
    , m_face(new DropdownChrome(this)) {
    setObjectName(A11y::actionPickers::actionKind);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->addWidget(m_face);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelected(selected);
    connect(m_face, &DropdownChrome::clicked, this, &ActionKindPicker::open);
}

ActionKindPicker::~ActionKindPicker() {
    // An open popover goes first, while what its closing reports to still exists.
    delete m_popover;
}

void ActionKindPicker::setSelected(Action::Kind kind) {
    m_selected = kind;
    m_face->setSystemImage(ActionKinds::symbol(kind));
    m_face->setTitle(m_offer.title(kind), false);
    // A kind that cannot run here, stored before or elsewhere: a reader on the face hears why.
    m_face->setAccessibleDescription(ActionKinds::unavailableReason(kind).value_or(QString()));
}

void ActionKindPicker::open() {
    if (m_showing) {
        return;
    }
    m_showing = true;
    const std::vector<Action::Kind> kinds = m_offer.kinds;
    std::vector<DropdownOptionRow::Option> options;
    for (const Action::Kind kind : kinds) {
        options.push_back({ActionKinds::symbol(kind), m_offer.title(kind), kind == m_selected,
                           ActionKinds::unavailableReason(kind)});
    }
    m_list = new DropdownOptionList;
    m_list->setOptions(std::move(options));
    m_list->setAccessibleName(m_face->spokenName());
    connect(m_list, &DropdownOptionList::picked, this, [this, kinds](int row) {
        if (row < 0 || row >= int(kinds.size())) {
            return;
        }
        setSelected(kinds[size_t(row)]);
        emit kindPicked(m_selected);
        if (m_popover) {
            m_popover->close();
        }
    });
    m_popover = new PopoverFrame(m_list, popoverWidth, popoverPadding, m_face);
    m_popover->setObjectName(objectName() + QStringLiteral(".popover"));
    connect(m_popover, &PopoverFrame::closed, this, [this] { m_showing = false; });
    m_popover->open();
    m_list->takeKeys(m_face->spokenName());
}

} // namespace tessarune
