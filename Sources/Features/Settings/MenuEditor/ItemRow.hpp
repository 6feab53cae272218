#pragma once

#include "Data/Models/MenuItem.hpp"
#include "DesignSystem/Components/DragThreshold.hpp"
#include "DesignSystem/Components/HoverButton.hpp"
#include "DesignSystem/LurelMotion.hpp"
#include "Features/Settings/MenuEditor/TextDropTarget.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace tessarune {

class DesktopAppIndex;
class GlyphButton;
class LurelIconRenderer;
class MotionAnimation;

// One item of the menu editor's item list: its number, icon, title and a line about its action; at
// its end a chevron for an item that opens a menu, replaced by a delete cross while the pointer is
// over the row. A click anywhere but the cross selects the item. The list makes it a drag source and
// a drop target (`onDragStart`, `drops`) and tells it when to dim or highlight itself.
class ItemRow final : public HoverButton {
    Q_OBJECT
public:
    struct State {
        MenuItem item;
        QString number;          // the one-based slot or position
        QString subtitle;        // see subtitle()
        bool opensMenu = false;  // the chevron's item
        bool isSelected = false;
        bool dimmed = false;      // its drag is under way
        bool highlighted = false; // a drag is over this ring slot
    };
    static constexpr double paddingX = 11;
    static constexpr double paddingY = 10;
    static constexpr double spacing = 10;
    static constexpr double numberColumn = 18;
    static constexpr double iconBox = 20;
    static constexpr double trailingBox = 18;
    static constexpr double radius = 9;
    static constexpr double dimmedOpacity = 0.35;

    ItemRow(State state, const LurelIconRenderer& icons, QWidget* parent = nullptr);
    ~ItemRow() override;

    const State& state() const { return m_state; }
    void setState(State state);
    // The drag's look alone, without the rest of the state.
    void setDragLook(bool dimmed, bool highlighted);
    bool showsDelete() const { return hovering(); }
    bool showsChevron() const { return !hovering() && m_state.opensMenu; }
    // Made on first need (the pointer over the row): a long list holds no cross per row.
    GlyphButton* deleteButton();

    // "メニュー: " and the target's name for an item that opens a menu, else the action's description.
    static QString subtitle(const std::optional<QString>& submenuName, const Action& action, DesktopAppIndex& apps);
    // The fill behind the row: selection over hover; none (invalid) on a plain row.
    static QColor fill(bool isSelected, bool hovering);
    // The fill as drawn now: on its way to fill() after a change of hover (a short ease-out) or of
    // the selection (a spring); at once with reduced motion.
    QColor shownFill() const;
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }

    QSize sizeHint() const override;

    // Called once a press has moved far enough to start a drag; the list runs the drag.
    std::function<void()> onDragStart;
    TextDropTarget drops;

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void syncDelete();
    QColor deleteColour() const;
    void moveFill(const MotionCurve& curve);

    State m_state;
    const LurelIconRenderer& m_icons;
    GlyphButton* m_delete = nullptr;
    DragThreshold m_drag;
    bool m_reduceMotion = false;
    double m_elidedWidth = -1; // the width the elided texts were made for
    QString m_elidedTitle;
    QString m_elidedSubtitle;
    QColor m_fillFrom;
    QColor m_fillTo;
    double m_fillProgress = 1;
    // Not a child of the row: a hover change replaces it, and Qt delivers the leave of a row being
    // hidden while it walks the row's children.
    std::unique_ptr<MotionAnimation> m_fillMotion;
};

} // namespace tessarune
