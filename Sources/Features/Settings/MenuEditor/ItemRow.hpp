#pragma once

#include "Data/Models/MenuItem.hpp"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tessarune {

class DesktopAppIndex;
class LurelIconRenderer;

// How one item of the menu editor's item list is drawn: its number, icon, title and a line about its
// action; at its end a chevron for an item that opens a menu, which gives way to the delete cross
// while the pointer is over the row. The list paints every row through here; it holds no widget per
// row.
struct ItemRow {
    struct State {
        MenuItem item;
        QString number;          // the one-based slot or position
        QString subtitle;        // see subtitle()
        bool opensMenu = false;  // the chevron's item
        bool isSelected = false;
        bool dimmed = false;      // its drag is under way
        bool highlighted = false; // a drag is over this ring slot
    };
    // What the list adds to the state while it draws the row.
    struct Look {
        QColor fill;             // see shownFill of the list
        bool hovering = false;   // the cross's room is kept free
        bool focusRing = false;  // the list that holds the keys is on this row
    };
    static constexpr double paddingX = 11;
    static constexpr double paddingY = 10;
    static constexpr double spacing = 10;
    static constexpr double numberColumn = 18;
    static constexpr double iconBox = 20;
    static constexpr double trailingBox = 18;
    static constexpr double radius = 9;
    static constexpr double dimmedOpacity = 0.35;

    // "メニュー: " and the target's name for an item that opens a menu, else the action's description.
    static QString subtitle(const std::optional<QString>& submenuName, const Action& action, DesktopAppIndex& apps);
    // The fill behind the row: selection over hover; none (invalid) on a plain row.
    static QColor fill(bool isSelected, bool hovering);
    static int height();
    // The row's identifier for tools: it carries the order itself, also outside the range the kit's
    // helper takes.
    static QString identifier(int64_t order);
    // The title as one line, as the row and readers show it.
    static QString shownTitle(const MenuItem& item);
    // Where the cross stands in a row drawn in `frame`.
    static QRectF trailingRect(const QRectF& frame);
    static void paint(QPainter& painter, const QRectF& frame, const State& state, const Look& look,
                      const LurelIconRenderer& icons);
    // The ring around the row the keys are on; empty-slot rows draw the same.
    static void paintFocusRing(QPainter& painter, const QRectF& frame);
};

} // namespace tessarune
