#pragma once

#include "DesignSystem/Components/ChoiceDropdown.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"

#include <QString>

#include <vector>

namespace tessarune {

// A library sheet's dropdown over a list of choices: the face shows the choice (with its symbol
// where asked); a pick sets the choice and reports it, even the one already chosen; closing the list
// otherwise changes nothing.
class LibChoicePicker : public ChoiceDropdown {
    Q_OBJECT
public:
    struct Choice {
        QString label;
        QString symbol; // may be empty
        // Why the choice cannot be made here: shown unavailable with the reason. Empty: available.
        QString unavailable = {};
    };
    LibChoicePicker(std::vector<Choice> choices, bool showSymbol, QWidget* parent = nullptr);

    int selected() const { return m_selected; }
    void setSelected(int index);
    // What the drop-down chooses: the name a reader hears for the face and its list, the choice shown
    // being the face's value. Unset: the choice shown is the name.
    void setLabel(const QString& label);
    const std::vector<Choice>& choices() const { return m_choices; }

signals:
    // The user chose the item at `index` (already selected).
    void chosen(int index);

private:
    std::vector<Choice> m_choices;
    bool m_showSymbol;
    int m_selected = 0;
};

} // namespace tessarune
