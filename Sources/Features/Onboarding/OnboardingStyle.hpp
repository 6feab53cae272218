#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <Qt>

class QLabel;
class QLayout;
class QPainter;

namespace tessarune {

// Small drawing helpers shared by the onboarding window and the permission checklist.
namespace OnboardingStyle {

// A label in the UI face at `size` points, coloured `color`; wrapping labels take the height they
// need at any width.
QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool wrap = false);

// Sets a wrapped label's lines to the compact line height plus `extraPoints`.
void setLineSpacing(QLabel* label, double extraPoints);

// Replaces a wrapped label's text, keeping its line spacing.
void setWrappedText(QLabel* label, const QString& text);

// Takes every item out of `layout`; its widgets are hidden at once and deleted later.
void clearLayout(QLayout* layout);

// Paints the named symbol centred in `frame` at the font size `size` and weight, in `color`.
void paintSymbol(QPainter& painter, const QRectF& frame, const QString& symbol, double size, QFont::Weight weight,
                 const QColor& color);

// The square side a symbol of font size `size` takes.
double symbolSide(double size);

} // namespace OnboardingStyle

// One symbol at a font size, weight and colour, in the square that size takes.
class SymbolIcon : public QWidget {
public:
    SymbolIcon(QString symbol, double size, QFont::Weight weight, QColor color, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    QFont::Weight m_weight;
    QColor m_color;
};

} // namespace tessarune
