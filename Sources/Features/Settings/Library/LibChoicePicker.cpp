#include "Features/Settings/Library/LibChoicePicker.hpp"

#include "DesignSystem/Spacing.hpp"

#include <QVBoxLayout>

#include <algorithm>

namespace tessarune {

LibChoicePicker::LibChoicePicker(std::vector<Choice> choices, bool showSymbol, QWidget* parent)
    : QWidget(parent)
    , m_choices(std::move(choices))
    , m_showSymbol(showSymbol)
    , m_face(new DropdownChrome(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->addWidget(m_face);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_face);
    setSelected(0);
    connect(m_face, &DropdownChrome::clicked, this, &LibChoicePicker::open);
}

LibChoicePicker::~LibChoicePicker() {
    // An open list goes first, while what its closing reports to still exists.
    delete m_popover;
}

void LibChoicePicker::setSelected(int index) {
    m_selected = std::clamp(index, 0, std::max(0, int(m_choices.size()) - 1));
    const Choice* shown = m_choices.empty() ? nullptr : &m_choices[size_t(m_selected)];
    m_face->setSystemImage(m_showSymbol && shown && !shown->symbol.isEmpty() ? std::optional(shown->symbol) : std::nullopt);
    m_face->setTitle(shown ? shown->label : QString(), false);
}

void LibChoicePicker::setLabel(const QString& label) {
    m_face->setLabel(label);
}

void LibChoicePicker::open() {
    if (m_popover) {
        return;
    }
    std::vector<DropdownOptionRow::Option> options;
    for (int i = 0; i < int(m_choices.size()); ++i) {
        const Choice& choice = m_choices[size_t(i)];
        options.push_back({m_showSymbol && !choice.symbol.isEmpty() ? std::optional(choice.symbol) : std::nullopt,
                           choice.label, i == m_selected,
                           choice.unavailable.isEmpty() ? std::nullopt : std::optional(choice.unavailable)});
    }
    m_list = new DropdownOptionList;
    m_list->setOptions(std::move(options));
    m_list->setAccessibleName(m_face->spokenName());
    connect(m_list, &DropdownOptionList::picked, this, [this](int row) {
        setSelected(row);
        if (m_popover) {
            m_popover->close();
        }
        emit chosen(m_selected);
    });
    m_popover = new PopoverFrame(m_list, popoverWidth, popoverPadding, m_face);
    m_popover->open();
    m_list->takeKeys(m_face->spokenName());
}

} // namespace tessarune
