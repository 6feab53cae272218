#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tessarune {

// A symbol that only decorates (a search field's magnifier, an empty state's picture): drawn as a
// glyph button draws it, but no button for the keyboard or a screen reader, and no target for clicks.
class SymbolGlyph final : public QWidget {
    Q_OBJECT
public:
    SymbolGlyph(QString symbol, double size, QColor colour, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    QColor m_colour;
};

} // namespace tessarune
