#pragma once

#include "Data/Models/RingAppearance.hpp"
#include "DesignSystem/Components/ChoiceDropdown.hpp"

#include <optional>

namespace tessarune {

// How one item shows its label: one of the three label displays, or none of its own (it follows
// the global setting, which the follow option names in the list, above a divider). A pick writes the
// choice, even the current one.
class LabelDisplayDropdown : public ChoiceDropdown {
    Q_OBJECT

public:
    using LabelDisplay = RingAppearance::LabelDisplay;
    // The list's width, widened to the longest title when that would be cut (our fonts run wider than
    // the width was chosen for, and the follow option carries the inherited label too).
    static constexpr int popoverWidth = 240;
    static constexpr int popoverPadding = 7;

    explicit LabelDisplayDropdown(QWidget* parent = nullptr);

    // The owner's values changed.
    void setSelection(std::optional<LabelDisplay> selection);
    void setInherited(LabelDisplay inherited);
    std::optional<LabelDisplay> selection() const { return m_selection; }

    // The face title and symbol of a choice; the follow option's list title names the global value.
    static QString faceTitle(std::optional<LabelDisplay> choice);
    static QString choiceSymbol(std::optional<LabelDisplay> choice);
    static QString followListTitle(LabelDisplay inherited);

signals:
    void selectionPicked(std::optional<tessarune::RingAppearance::LabelDisplay> selection);

private:
    // The choices in list order: the follow option first.
    static std::vector<std::optional<LabelDisplay>> choices();
    void refreshFace();

    std::optional<LabelDisplay> m_selection;
    LabelDisplay m_inherited = LabelDisplay::iconOnly;
};

} // namespace tessarune
