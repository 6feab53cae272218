#pragma once

#include "Data/Models/OperationMode.hpp"
#include "DesignSystem/Components/ChoiceDropdown.hpp"

namespace tessarune {

// The operation mode of one trigger as a dropdown: the face shows the mode it is given, the list the
// three modes, and a pick reports the chosen mode. The face keeps showing the given mode until the
// owner gives another, so it never shows a change that was not stored.
class TriggerModePicker final : public ChoiceDropdown {
    Q_OBJECT
public:
    // Narrower than the kit's list, as the row it stands in.
    static constexpr int popoverWidth = 220;
    static constexpr int popoverPadding = 7;

    explicit TriggerModePicker(OperationMode mode, QWidget* parent = nullptr);

    void setMode(OperationMode mode);
    OperationMode mode() const { return m_mode; }

    QSize sizeHint() const override;

signals:
    void modePicked(tessarune::OperationMode mode);

private:
    OperationMode m_mode;
    int m_widest = 0;
};

} // namespace tessarune
