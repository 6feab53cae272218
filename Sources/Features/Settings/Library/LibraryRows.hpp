#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "DesignSystem/Components/HoverButton.hpp"

#include <QToolButton>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessarune {

// The small square button of a row: a symbol on a rounded backing that lightens under the pointer.
class LibraryRowButton : public HoverButton {
    Q_OBJECT
public:
    LibraryRowButton(QString symbol, const QString& help, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// The borderless move-to-group button of a saved action's row, with its menu of groups.
class ActionGroupMenu : public QToolButton {
    Q_OBJECT
public:
    explicit ActionGroupMenu(QWidget* parent = nullptr);
    void setGroups(std::vector<QString> groups, std::optional<QString> current);
    const std::vector<QString>& groups() const { return m_groups; }
    const std::optional<QString>& current() const { return m_current; }

    std::function<void(std::optional<QString>)> onPick;
    std::function<void()> onNew;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillMenu();
    std::vector<QString> m_groups;
    std::optional<QString> m_current;
};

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

// The row of one saved trigger or saved action: icon tile, name over kind, value pill, and the
// buttons that show while the pointer is over the row (they keep their space when hidden). A row with
// a drag payload starts a plain-text drag when pulled.
class LibraryRow : public QWidget {
    Q_OBJECT
public:
    explicit LibraryRow(QWidget* accessory = nullptr, QWidget* parent = nullptr);

    void setContent(const LibraryRowContent& content);
    const LibraryRowContent& content() const { return m_content; }
    void setDragPayload(const QString& payload) { m_dragPayload = payload; }
    bool hovering() const { return m_hovering; }
    LibraryRowButton* editButton() const { return m_edit; }
    LibraryRowButton* deleteButton() const { return m_delete; }
    QWidget* accessory() const { return m_accessory; }

    std::function<void()> onEdit;
    std::function<void()> onDelete;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setHovering(bool hovering);
    int clusterWidth() const;

    LibraryRowContent m_content;
    QWidget* m_accessory;
    LibraryRowButton* m_edit;
    LibraryRowButton* m_delete;
    QString m_dragPayload;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_hovering = false;
};

// The header above one group of saved actions: grip, name (click to rename), count, and the dissolve
// button while the pointer is over it. It takes any text drag and highlights while targeted; what it
// cannot read is ignored. A named header drags its group.
class LibraryGroupHeader : public QWidget {
    Q_OBJECT
public:
    explicit LibraryGroupHeader(QWidget* parent = nullptr);

    void setGroup(std::optional<QString> name, int count);
    const std::optional<QString>& name() const { return m_name; }
    int count() const { return m_count; }
    bool hovering() const { return m_hovering; }
    bool targeted() const { return m_targeted; }
    LibraryRowButton* dissolveButton() const { return m_dissolve; }
    // Where the name is drawn (clicking it renames the group).
    QRect titleRect() const;
    // What a drop of `text` does; public so that tests can drop without a drag session.
    void dropText(const QString& text);

    std::function<void()> onRename;
    std::function<void()> onDissolve;
    std::function<void(QUuid)> onDropAction;
    std::function<void(QString)> onReorder;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setHovering(bool hovering);
    void setTargeted(bool targeted);

    std::optional<QString> m_name;
    int m_count = 0;
    LibraryRowButton* m_dissolve;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragged = false;
    bool m_hovering = false;
    bool m_targeted = false;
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
