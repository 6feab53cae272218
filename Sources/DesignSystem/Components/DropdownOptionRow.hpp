#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tessarune {

// How one option of an open Settings dropdown is drawn: an optional symbol, the title on one line, and
// a check mark on the current choice, on the hover fill while the pointer or the keyboard's cursor is
// on it. It only draws: the list that holds the rows (DropdownOptionList) takes the clicks and keys.
class DropdownOptionRow {
public:
    struct Option {
        std::optional<QString> systemImage;
        QString title;
        bool isSelected = false;
        // Why the option cannot be picked: drawn faded, the reason as its tooltip, clicks ignored.
        std::optional<QString> unavailable = std::nullopt;

        bool operator==(const Option&) const = default;
    };
    struct Layout {
        std::optional<QRectF> symbol;
        QRectF title;
        std::optional<QRectF> checkmark; // only on the selected row
    };

    static constexpr double paddingX = 9;
    static constexpr double paddingY = 7;
    static constexpr double spacing = 9;
    static constexpr double symbolFrameWidth = 16;
    static constexpr double minimumGap = 6;
    static constexpr double radius = 7;
    // The height of one row.
    static double rowHeight();

    static Layout layout(const QSizeF& size, const Option& option);
    // The fill behind the row: the hover fill over the selection fill; none (invalid) on a plain row.
    static QColor fill(bool isSelected, bool hovering);
    static QFont titleFont(); // 12.5 medium
    // Draws a row into `frame` of the painter's device.
    static void paint(QPainter& painter, const QRectF& frame, const Option& option, bool hovering);
    // The title as drawn in a row of that width.
    static QString shownTitle(const Option& option, double width);
    // The width a row needs to show its whole title.
    static double preferredWidth(const Option& option);
};

} // namespace tessarune
