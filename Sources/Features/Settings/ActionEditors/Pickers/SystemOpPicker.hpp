#pragma once

#include "Data/Models/SystemOp.hpp"
#include "Features/Settings/ActionEditors/Pickers/OperationColumn.hpp"

namespace tessarune {

// Chooses a system operation: one row per operation, in declaration order; the chosen one is marked.
class SystemOpPicker : public OperationColumn {
    Q_OBJECT
public:
    explicit SystemOpPicker(SystemOp selected = SystemOp::sleep, QWidget* parent = nullptr);

    SystemOp selected() const;
    void setSelected(SystemOp op);
    OperationRow* row(SystemOp op) const { return OperationColumn::row(int(caseIndex(op))); }

signals:
    // A click on a row writes its operation, also when it is the chosen one already.
    void opPicked(SystemOp op);
};

} // namespace tessarune
