#pragma once

#include <QAbstractButton>

namespace tessarune {

// A text button of a Settings sheet: the filled primary, the grey secondary, or a bare text link.
// A disabled one is dimmed to 45 %; the styles have no disabled look of their own.
class SheetButton final : public QAbstractButton {
public:
    enum class Style { primary, secondary, link };

    SheetButton(const QString& title, Style style, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF inset() const;
    QFont labelFont() const;

    Style m_style;
};

} // namespace tessarune
