#pragma once

#include "DesignSystem/Components/DropdownOptionRow.hpp"
#include "DesignSystem/PaintedElements.hpp"

#include <QListView>

#include <vector>

namespace tessarune {

class DropdownOptionModel;

// The option rows of an open dropdown as one list view: rows are drawn as DropdownOptionRow draws
// them, 2 pt apart, and only those in view, so a list of thousands opens as fast as a short one.
// A click on a row (or a press of Return or Space, not its repeats, on the current one) emits
// picked() with the row's position.
// Opened from the keyboard it takes the keys on the current choice: Up and Down move a cursor row
// drawn as the pointer's row is, Escape is left to the popover, which closes.
// Readers find a list of items named by their titles, the current choice checked; a row that cannot
// be picked is disabled, with its reason as its description.
class DropdownOptionList : public QListView, public PaintedElements {
    Q_OBJECT
public:
    static constexpr double rowSpacing = 2;

    explicit DropdownOptionList(QWidget* parent = nullptr);
    ~DropdownOptionList() override;

    // Replaces the rows; the list is as tall as its rows, at most `maximumListHeight` (then it scrolls).
    void setOptions(std::vector<DropdownOptionRow::Option> options);
    const std::vector<DropdownOptionRow::Option>& options() const;
    void setMaximumListHeight(double height);
    // Where row `row` is drawn, in the viewport's coordinates (empty for a row out of range).
    QRect rowRect(int row) const;
    // The row under the pointer, or -1.
    int hoveredRow() const;
    // Named `name` (its dropdown's), the list takes the keyboard focus with its cursor on the
    // current choice (else the first row that can be picked).
    void takeKeys(const QString& name);

    QSize sizeHint() const override;

    int paintedElementCount() const override;
    PaintedElement paintedElement(int index) const override;
    void pressPaintedElement(int index) override;
    QAccessible::Role paintedElementsRole() const override { return QAccessible::List; }
    bool paintedElementsAreRows() const override { return true; }

signals:
    void picked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitHeight();
    bool isPickable(int row) const;

    DropdownOptionModel* m_model;
    double m_maximumHeight = 0; // 0: as tall as the rows
};

} // namespace tessarune
