/*
 * Keeps the drop-down's face and its list in step with one selected index: setSelected() rewrites
 * the face, the rows are built from the same choices by a callback that reads the index when it is
 * called, and a pick goes through setSelected() before it is reported.
 */
#include "Features/Settings/Library/LibChoicePicker.hpp"

#include <algorithm>

namespace tessarune {

LibChoicePicker::LibChoicePicker(std::vector<Choice> choices, bool showSymbol, QWidget* parent)
    : ChoiceDropdown(parent)
    , m_choices(std::move(choices))
    , m_showSymbol(showSymbol) {
    setFocusProxy(face()); // focusing the picker focuses its face
    setSelected(0);
    setOptionsSource([this] {
        std::vector<Option> options;
        for (int i = 0; i < int(m_choices.size()); ++i) {
            const Choice& choice = m_choices[size_t(i)];
            options.push_back({m_showSymbol && !choice.symbol.isEmpty() ? std::optional(choice.symbol) : std::nullopt,
                               choice.label, i == m_selected,
                               choice.unavailable.isEmpty() ? std::nullopt : std::optional(choice.unavailable)});
        }
        return options;
    });
    connect(this, &ChoiceDropdown::picked, this, [this](int row) {
        setSelected(row);
        emit chosen(m_selected);
    });
}

void LibChoicePicker::setSelected(int index) {
    // An index outside the list lands on the nearest row: 5 in a list of 3 gives 2. With no
    // choices the upper bound is held at 0, since std::clamp needs its bounds in order.
    m_selected = std::clamp(index, 0, std::max(0, int(m_choices.size()) - 1));
    const Choice* shown = m_choices.empty() ? nullptr : &m_choices[size_t(m_selected)];
    face()->setSystemImage(m_showSymbol && shown && !shown->symbol.isEmpty() ? std::optional(shown->symbol) : std::nullopt);
    face()->setTitle(shown ? shown->label : QString(), false);
}

void LibChoicePicker::setLabel(const QString& label) {
    face()->setLabel(label);
}

} // namespace tessarune
