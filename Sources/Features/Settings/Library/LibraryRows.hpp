#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "DesignSystem/Components/HoverButton.hpp"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QIcon;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace tessarune {

// Fills `menu` with the move-to-group entries of an action in `current` among `groups`, each with
// its symbol; a pick of a group (none: ungrouped) calls `onPick`, the new-group entry `onNew`.
void fillMoveToGroupMenu(QMenu* menu, const std::vector<QString>& groups, const std::optional<QString>& current,
                         std::function<void(std::optional<QString>)> onPick, std::function<void()> onNew);
// A symbol as a menu entry's icon.
QIcon symbolMenuIcon(const QString& symbol);

// What one row shows.
struct LibraryRowContent {
    QString symbol;
    std::optional<LurelIcon> icon;
    QString name;
    QString typeLabel;
    QString value; // empty: no value pill
    bool valueIsMono = false;
    bool operator==(const LibraryRowContent&) const = default;
};

// The add row at the foot of a section: a plus and a title, only as wide as its label.
class LibraryAddRow : public HoverButton {
    Q_OBJECT
public:
    explicit LibraryAddRow(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The placeholder of an empty section: wrapped text on a pale backing across the full width.
class LibraryEmptyRow : public QWidget {
    Q_OBJECT
public:
    explicit LibraryEmptyRow(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
};

// A titled block: marker, heading and entry count, the caller's rows, and the add row at its foot.
class LibrarySection : public QWidget {
    Q_OBJECT
public:
    LibrarySection(const QString& title, const QString& addTitle, QWidget* parent = nullptr);
    void setCount(int count);
    QString countText() const;
    QVBoxLayout* rows() const { return m_rows; }
    LibraryAddRow* addRow() const { return m_add; }

private:
    QLabel* m_count;
    QVBoxLayout* m_rows;
    LibraryAddRow* m_add;
};

} // namespace tessarune
