#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tessarune {

// A plain button that is one symbol: no bezel, the symbol at its size and colour. It is reached by
// Tab and pressed with Space; its owner names it (accessible name) for screen readers. A symbol that
// only decorates is a SymbolGlyph instead.
//
// A button that only the pointer brings up (on the row under it) is pointer-only: no Tab stop, and no
// key presses it even if something gives it the focus. The keys reach what it does through the
// control they are on (a list's Delete and its actions menu), so a key never acts on the row under the
// pointer instead of the one the keyboard and a reader are on.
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
    void setPointerOnly(bool pointerOnly);
    bool pointerOnly() const { return m_pointerOnly; }
    QSize sizeHint() const override;
    // The square a symbol of `size` design points takes.
    static QSize glyphSize(double size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    QColor m_colour;
    bool m_pointerOnly = false;
};

} // namespace tessarune
