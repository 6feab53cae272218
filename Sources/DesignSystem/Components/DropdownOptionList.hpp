#pragma once

#include "DesignSystem/Components/DropdownOptionRow.hpp"
#include "DesignSystem/PaintedElements.hpp"

#include <QListView>

#include <functional>
#include <vector>

namespace tessarune {

class DropdownOptionModel;

// The option rows of an open dropdown as one list view: rows are drawn as DropdownOptionRow draws
// them, 2 pt apart (a divider may part two of them), and only those in view, so a list of thousands
// opens as fast as a short one. A click on a row that can be picked emits picked() with its position.
// It takes the keys on the current choice, by the rule of `answerKey`; its cursor row is drawn as the
// pointer's row is, and Escape and Alt+Up are left to the popover, which closes.
// Readers find a list of items named by their titles, the current choice checked; a row that cannot
// be picked is disabled, with its reason as its description.
class DropdownOptionList : public QListView, public PaintedElements {
    Q_OBJECT
public:
    static constexpr double rowSpacing = 2;

    explicit DropdownOptionList(QWidget* parent = nullptr);
    ~DropdownOptionList() override;

    // Replaces the rows; the list is as tall as its rows and the spacing between them, at most
    // `maximumListHeight` (then it scrolls).
    void setOptions(std::vector<DropdownOptionRow::Option> options);
    const std::vector<DropdownOptionRow::Option>& options() const;
    void setMaximumListHeight(double height);
    // Where row `row` is drawn, in the viewport's coordinates (empty for a row out of range).
    QRect rowRect(int row) const;
    // The row under the pointer, or -1.
    int hoveredRow() const;
    // A divider between row `row` and the next (-1: none).
    void setDividerAfter(int row);
    int dividerAfter() const { return m_dividerAfter; }
    // The room a divider adds to the rows' own spacing: its line, with 2 pt of padding and a spacing on
    // either side.
    static constexpr double dividerSpace = 2 * (2 + rowSpacing) + 1 - rowSpacing;
    // Puts the cursor on the current choice (else the first row that can be picked): where the keys
    // start once the list has them. Done before the list takes the focus, a reader hears that row
    // first, and only that one.
    void moveCursorToCurrentChoice();
    // The list takes the keyboard focus with its cursor on the current choice.
    void focusCurrentChoice();

    // The keys of every list of choices, by the press rule of ListKeys: a fresh press of Return, Enter
    // or Space hands the cursor's row to `pick` when `pickable` allows it; Up, Down, Home, End, Page
    // Up and Page Down move the cursor over the rows `pickable` allows; with a modifier these keys do
    // nothing. Answers false for any other key (Escape among them), which the caller leaves to the
    // view or the window.
    static bool answerKey(QListView& view, QKeyEvent& event, const std::function<bool(int)>& pickable,
                          const std::function<void(int)>& pick);
    // Alt+Up, the key that closes an open list as Escape does (Alt+Down opened it); the list leaves
    // it to its popover.
    static bool closesList(const QKeyEvent& event);
    // Where a move key (Qt::Key_Up ... Qt::Key_PageDown) takes the cursor from `current` (-1: none)
    // among `rowCount` rows, `pageRows` of them in view: the nearest row `pickable` allows in that
    // direction; `current` where there is none.
    static int cursorAfter(int key, int current, int rowCount, int pageRows, const std::function<bool(int)>& pickable);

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
    void updateGeometries() override;

private:
    // The rows and the spacing between them.
    double contentHeight() const;
    void fitHeight();
    bool isPickable(int row) const;

    DropdownOptionModel* m_model;
    double m_maximumHeight = 0; // 0: as tall as the rows
    int m_dividerAfter = -1;
};

} // namespace tessarune
