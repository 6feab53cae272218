#pragma once

#include "Data/Models/DeviceOp.hpp"
#include "Features/Settings/ActionEditors/Pickers/OperationColumn.hpp"

namespace tessarune {

// Chooses a device operation: one row per operation, in declaration order; the chosen one is marked.
class DeviceOpPicker : public OperationColumn {
    Q_OBJECT
public:
    explicit DeviceOpPicker(DeviceOp selected = DeviceOp::connect, QWidget* parent = nullptr);

    DeviceOp selected() const;
    void setSelected(DeviceOp op);
    OperationRow* row(DeviceOp op) const { return OperationColumn::row(int(caseIndex(op))); }

signals:
    // A click on a row writes its operation, also when it is the chosen one already.
    void opPicked(DeviceOp op);
};

} // namespace tessarune
