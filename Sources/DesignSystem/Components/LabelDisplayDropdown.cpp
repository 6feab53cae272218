/*
 * Maps an optional value onto the rows of a dropdown, with the empty value as the follow option.
 * choices() sets the order for both the list and the picked row, so a row number means the same in
 * each. The selection also drives the closed face, which refreshFace must renew after each change.
 */
#include "DesignSystem/Components/LabelDisplayDropdown.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

namespace {

const QString followTitle = L("全体に合わせる");
const QString followSymbol = QStringLiteral("link");

} // namespace

LabelDisplayDropdown::LabelDisplayDropdown(QWidget* parent)
    : ChoiceDropdown({popoverWidth, popoverPadding, 0, true}, parent) {
    setObjectName(A11y::inspector::labelDisplay);
    setDividerAfter(0); // the follow option stands apart from the displays
    refreshFace();
    // The source reads the selection and the inherited value each time it is called, so the rows
    // reflect the values of that moment.
    setOptionsSource([this] {
        std::vector<Option> options;
        for (const std::optional<LabelDisplay> choice : choices()) {
            options.push_back({choiceSymbol(choice), choice ? label(*choice) : followListTitle(m_inherited),
                               choice == m_selection});
        }
        return options;
    });
    connect(this, &ChoiceDropdown::picked, this, [this](int row) {
        const auto all = choices();
        if (row < 0 || row >= int(all.size())) {
            return;
        }
        // Stored before the signal, so a receiver that reads selection() already gets the new
        // choice.
        setSelection(all[size_t(row)]);
        emit selectionPicked(m_selection);
    });
}

std::vector<std::optional<LabelDisplayDropdown::LabelDisplay>> LabelDisplayDropdown::choices() {
    // The empty value must stay at row 0, since the constructor puts the divider after that row.
    std::vector<std::optional<LabelDisplay>> all{std::nullopt};
    for (const LabelDisplay value : allCases<LabelDisplay>()) {
        all.emplace_back(value);
    }
    return all;
}

QString LabelDisplayDropdown::faceTitle(std::optional<LabelDisplay> choice) {
    return choice ? label(*choice) : followTitle;
}

QString LabelDisplayDropdown::choiceSymbol(std::optional<LabelDisplay> choice) {
    return choice ? symbol(*choice) : followSymbol;
}

QString LabelDisplayDropdown::followListTitle(LabelDisplay inherited) {
    return followTitle + L("（") + label(inherited) + L("）");
}

void LabelDisplayDropdown::setSelection(std::optional<LabelDisplay> selection) {
    m_selection = selection;
    refreshFace();
}

// No face refresh is needed: the inherited value appears only in the list title of the follow
// option.
void LabelDisplayDropdown::setInherited(LabelDisplay inherited) { m_inherited = inherited; }

void LabelDisplayDropdown::refreshFace() {
    face()->setSystemImage(choiceSymbol(m_selection));
    face()->setTitle(faceTitle(m_selection), false);
}

} // namespace tessarune
