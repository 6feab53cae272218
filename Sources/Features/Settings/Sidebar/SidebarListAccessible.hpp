#pragma once

#include <QAccessibleWidget>

#include <vector>

namespace tessarune {

class SidebarList;

// What assistive tools see of a painted sidebar column: one list item per row that can be clicked,
// named by its title (and count), selected like the row, focused while the keyboard is on it, pressed
// like a click; the delete control of an application's row is a button of its own beside it. The add
// row and the delete controls carry identifiers (their objects' names), as the other controls do.
class SidebarListAccessible : public QAccessibleWidget {
public:
    explicit SidebarListAccessible(SidebarList* list);
    ~SidebarListAccessible() override;

    // Makes the tools ask this class for every SidebarList.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The list's rows changed: items follow their rows; those of rows that went are dropped.
    void rowsChanged() const;
    // The index of the item that stands for the list's row `row` (or for its delete control), or -1.
    static int childIndex(const SidebarList* list, int row, bool deleteControl = false);

private:
    SidebarList* list() const;
    mutable std::vector<QAccessibleInterface*> m_items; // one per clickable row, made on demand
    mutable int m_generation = -1;                      // of the rows the items stand for
};

} // namespace tessarune
