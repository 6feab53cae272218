/*
 * Presents the system operations as an operation column by translating between operations and row
 * positions. Rows are built in allCases order, and caseIndex and allCases convert one way and the
 * other, so the entries must keep that order with none skipped.
 */
#include "Features/Settings/ActionEditors/Pickers/SystemOpPicker.hpp"

#include "DesignSystem/A11y.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"

namespace tessarune {

namespace {

std::vector<OperationColumn::Entry> systemOpEntries() {
    std::vector<OperationColumn::Entry> entries;
    for (const SystemOp op : allCases<SystemOp>()) {
        entries.push_back({OperationNames::glyph(op), OperationNames::displayName(op),
                           A11y::actionPickers::systemOp(toText(op))});
    }
    return entries;
}

} // namespace

SystemOpPicker::SystemOpPicker(SystemOp selected, QWidget* parent)
    : OperationColumn(systemOpEntries(), int(caseIndex(selected)), parent) {
    // The row number indexes allCases directly, since each case made exactly one row.
    connect(this, &OperationColumn::rowPicked, this, [this](int row) { emit opPicked(allCases<SystemOp>()[size_t(row)]); });
}

SystemOp SystemOpPicker::selected() const {
    return allCases<SystemOp>()[size_t(selectedRow())];
}

void SystemOpPicker::setSelected(SystemOp op) {
    setSelectedRow(int(caseIndex(op)));
}

} // namespace tessarune
