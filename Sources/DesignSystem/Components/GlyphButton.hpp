#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tessarune {

// A plain button that is one symbol: no bezel, the symbol at its size and colour. It is reached by
// Tab and pressed with Space; its owner names it (accessible name) for screen readers. A symbol that
// only decorates is a SymbolGlyph instead.
class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    GlyphButton(QString symbol, double size, QColor colour, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    const QColor& colour() const { return m_colour; }
    void setColour(const QColor& colour) {
        m_colour = colour;
        update();
    }
    QSize sizeHint() const override;
    // The square a symbol of `size` design points takes.
    static QSize glyphSize(double size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    QColor m_colour;
};

} // namespace tessarune
