#pragma once

#include "DesignSystem/Components/HoverButton.hpp"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

namespace tessarune {

class Logger;

// The steps of a drop-down's opening (keys the face took, its clicks, the popover shown and closed),
// at debug level and off unless the logging rules turn it on: QT_LOGGING_RULES="*.dropdown.debug=true".
const Logger& dropdownLog();

// The closed face of every Settings dropdown: an optional symbol, the current choice (or a
// placeholder), and the up-down chevron behind a hairline. The face is the dropdown's button: a click,
// Space, Return or Alt+Down emits clicked(), and it draws its hover look while the pointer is over
// it. It shows its texts as given. A screen reader meets a combo box named by the dropdown's label,
// with the shown choice as its value.
class DropdownChrome : public HoverButton {
    Q_OBJECT
public:
    // Where the parts go in a face of the given size. Pure, for tests.
    struct Layout {
        std::optional<QRectF> symbol; // absent without a symbol
        QRectF title;
        QRectF chevron;
        QRectF rule; // the 1 pt line over the leading edge of the chevron's padding
    };
    // Colours of a face in a state.
    struct Look {
        QColor symbol;
        QColor title;
        QColor chevron;
        QColor rule;
        QColor fill;
        QColor stroke;
    };

    static constexpr double paddingX = 11;
    static constexpr double paddingY = 8;
    static constexpr double spacing = 8;
    static constexpr double symbolFrameWidth = 16;
    static constexpr double minimumGap = 6;
    static constexpr double chevronPadding = 9;
    static constexpr double radius = 8;

    // The sizes of a face: the regular ones above, or the compact ones of a face among small controls
    // (a macro step's header), in points.
    struct Metrics {
        double paddingX, paddingY, spacing, symbolFrameWidth, minimumGap, chevronPadding, chevronWidth;
        double contentHeight, radius, titleSize, symbolSize, chevronSize;
    };
    static const Metrics& regularMetrics();
    static const Metrics& compactMetrics();

    static Layout layout(const QSizeF& size, bool hasSymbol, const Metrics& metrics = regularMetrics());
    static Look look(bool isPlaceholder, bool hovering);
    // The fonts of a face of those sizes (regular: 12.5 medium, 12 medium, 10 semibold).
    static QFont titleFont(const Metrics& metrics = regularMetrics());
    static QFont symbolFont(const Metrics& metrics = regularMetrics());
    static QFont chevronFont(const Metrics& metrics = regularMetrics());

    explicit DropdownChrome(QWidget* parent = nullptr);

    // The compact sizes instead of the regular ones.
    void setCompact(bool compact);
    void setSystemImage(std::optional<QString> systemImage);
    void setTitle(const QString& title, bool isPlaceholder);
    // What the dropdown chooses (the caption above it): the name a screen reader gives the face and
    // its open list. Without one the face is named by its title.
    void setLabel(const QString& label);
    const QString& label() const { return m_label; }
    // The name of the face and of its open list.
    QString spokenName() const { return m_label.isEmpty() ? m_title : m_label; }
    const std::optional<QString>& systemImage() const { return m_systemImage; }
    const QString& title() const { return m_title; }
    bool isPlaceholder() const { return m_isPlaceholder; }
    // The title as drawn in the current width: one line, cut with "…" when it does not fit.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const Metrics* m_metrics = &regularMetrics();
    std::optional<QString> m_systemImage;
    QString m_title;
    QString m_label;
    bool m_isPlaceholder = false;
};

} // namespace tessarune
