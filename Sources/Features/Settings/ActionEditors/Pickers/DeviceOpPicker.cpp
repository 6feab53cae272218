/*
 * Presents the device operations as a column of rows and translates between row numbers and
 * `DeviceOp` values, with the order of `allCases` as the shared key.
 */
#include "Features/Settings/ActionEditors/Pickers/DeviceOpPicker.hpp"

#include "DesignSystem/A11y.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"

namespace tessarune {

namespace {

// Each case needs its row: if the second of three were left out, row 1 would show the third but
// report the second.
std::vector<OperationColumn::Entry> deviceOpEntries() {
    std::vector<OperationColumn::Entry> entries;
    for (const DeviceOp op : allCases<DeviceOp>()) {
        entries.push_back({OperationNames::glyph(op), OperationNames::displayName(op),
                           A11y::actionPickers::deviceOp(toText(op))});
    }
    return entries;
}

} // namespace

DeviceOpPicker::DeviceOpPicker(DeviceOp selected, QWidget* parent)
    : OperationColumn(deviceOpEntries(), int(caseIndex(selected)), parent) {
    connect(this, &OperationColumn::rowPicked, this, [this](int row) { emit opPicked(allCases<DeviceOp>()[size_t(row)]); });
}

DeviceOp DeviceOpPicker::selected() const {
    return allCases<DeviceOp>()[size_t(selectedRow())];
}

void DeviceOpPicker::setSelected(DeviceOp op) {
    setSelectedRow(int(caseIndex(op)));
}

} // namespace tessarune
