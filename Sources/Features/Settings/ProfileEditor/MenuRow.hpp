#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/Menu.hpp"

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUuid>

#include <cstddef>

class QPainter;
class QWidget;

namespace tessarune {

// What a row shows of a menu: small enough to copy for every row, whatever the menu holds.
struct MenuSummary {
    MenuSummary(const Menu& menu) // NOLINT(google-explicit-constructor): a menu stands for its summary
        : menuID(menu.id())
        , name(menu.name)
        , type(menu.type)
        , itemCount(menu.items.size())
        , icon(menu.displayIcon()) {}

    const QUuid& id() const { return menuID; }

    QUuid menuID;
    QString name;
    MenuType type;
    size_t itemCount;
    LurelIcon icon;

    bool operator==(const MenuSummary&) const = default;
};

// How one row of the menu list looks: the menu's icon, name, form and item count, and at its end the
// default menu's badge or, while hovered, a delete control. The list paints every row through this.
class MenuRow final {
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
    static constexpr double deleteSide = 16;

    MenuRow() = delete;

    // "放射 · 3 項目" or "リスト · 3 項目".
    static QString subtitle(const MenuSummary& menu);
    // The default menu's badge.
    static QString badgeText();
    // The fill behind the row: selection over hover; none (invalid) on a plain row.
    static QColor fill(bool isSelected, bool hovering);
    // The row can be deleted (a profile keeps its default and its last menu).
    static bool deletable(State state) { return !state.isDefault && state.canDelete; }
    // Why a row that is not deletable keeps its menu (the default's badge, or the profile's only menu);
    // empty for a deletable one.
    static QString undeletableText(State state);
    // Where the delete control sits in a row's frame.
    static QRectF deleteControl(const QRectF& frame);
    static QSize sizeHint();

    // Paints the row into `frame`; `host` is repainted once an imported icon file is decoded.
    // Returns true while such a file is still being decoded (a placeholder was drawn).
    static bool paint(QPainter& painter, const QRectF& frame, const MenuSummary& menu, State state, bool hovering,
                      QWidget* host);
};

} // namespace tessarune
