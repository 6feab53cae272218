#pragma once

#include "Data/Models/Menu.hpp"
#include "DesignSystem/Components/DragThreshold.hpp"

#include <QAbstractButton>

class QPainter;

namespace tessarune {

class GlyphButton;

// One row of the menu list: the menu's icon, name, form and item count, and at its end the default
// menu's badge or, while hovered, a delete button. A click anywhere but the delete button selects
// the menu; dragging it carries "menu:" and its id as plain text.
class MenuRow final : public QAbstractButton {
    Q_OBJECT
public:
    struct State {
        bool isDefault = false;
        bool isSelected = false;
        bool canDelete = false;
        friend bool operator==(const State&, const State&) = default;
    };
    static constexpr double paddingX = 10;
    static constexpr double paddingY = 8;
    static constexpr double spacing = 9;
    static constexpr double iconFrame = 18;
    static constexpr double radius = 8;

    MenuRow(Menu menu, State state, QWidget* parent = nullptr);

    const Menu& menu() const { return m_menu; }
    const State& state() const { return m_state; }
    void update(const Menu& menu, State state);
    bool hovering() const { return m_hovering; }
    bool showsDelete() const;
    // "放射 · 3 項目" or "リスト · 3 項目".
    static QString subtitle(const Menu& menu);
    // The fill behind the row: selection over hover; none (invalid) on a plain row.
    static QColor fill(bool isSelected, bool hovering);

    QSize sizeHint() const override;
    // The last paint showed a placeholder for an imported icon file still being decoded.
    bool iconPending() const;

signals:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void syncDelete();
    void paintIcon(QPainter& painter, const QRectF& frame);

    Menu m_menu;
    State m_state;
    bool m_hovering = false;
    bool m_iconPlaceholder = false;
    DragThreshold m_drag;
    GlyphButton* m_delete;
};

} // namespace tessarune
