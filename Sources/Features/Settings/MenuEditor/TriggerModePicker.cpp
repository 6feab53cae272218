#include "Features/Settings/MenuEditor/TriggerModePicker.hpp"

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/Localization.hpp"

#include <algorithm>

namespace tessarune {

TriggerModePicker::TriggerModePicker(OperationMode mode, QWidget* parent)
    : ChoiceDropdown({popoverWidth, popoverPadding}, parent)
    , m_mode(mode) {
    // As wide as the longest mode, so the row does not shift when the mode changes; narrower only in
    // a column too narrow for it, where the face cuts its title short.
    for (const OperationMode each : allCases<OperationMode>()) {
        face()->setTitle(OperationNames::displayName(each), false);
        m_widest = std::max(m_widest, face()->sizeHint().width());
    }
    face()->setMaximumWidth(m_widest);
    face()->setLabel(L("操作モード", "mode picker: accessible name"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMode(mode);
    setOptionsSource([this] {
        std::vector<Option> options;
        for (const OperationMode each : allCases<OperationMode>()) {
            options.push_back({std::nullopt, OperationNames::displayName(each), each == m_mode});
        }
        return options;
    });
    connect(this, &ChoiceDropdown::picked, this, [this](int row) {
        const auto modes = allCases<OperationMode>();
        if (row >= 0 && row < int(modes.size())) {
            emit modePicked(modes[size_t(row)]);
        }
    });
}

QSize TriggerModePicker::sizeHint() const { return {m_widest, face()->sizeHint().height()}; }

void TriggerModePicker::setMode(OperationMode mode) {
    m_mode = mode;
    face()->setTitle(OperationNames::displayName(mode), false);
}

} // namespace tessarune
