#pragma once

#include "DesignSystem/Components/HoverButton.hpp"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tessarune {

// One option of an open Settings dropdown: an optional symbol, the title on one line, and a check
// mark on the current choice. A click, Space or Return (a fresh press, never its repeats) emits
// clicked(); the row is highlighted while the pointer is over it or it has the keyboard focus, and Up
// and Down move the focus to the row above or below. Long lists draw their rows through `paint` (see
// DropdownOptionList) instead of one widget per row.
class DropdownOptionRow : public HoverButton {
    Q_OBJECT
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

    explicit DropdownOptionRow(Option option, QWidget* parent = nullptr);

    // The rows in `list` (their parent in an open popover) become a list named `name` for a screen
    // reader, and the current choice's row (else the first) takes the keyboard focus.
    static void takeKeys(QWidget* list, const QString& name);

    const Option& option() const { return m_option; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Option m_option;
};

} // namespace tessarune
