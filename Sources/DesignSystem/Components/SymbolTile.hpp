#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tessarune {

// One symbol at a size and colour in a square of its own, as before a trigger's label.
class SymbolTile final : public QWidget {
    Q_OBJECT
public:
    SymbolTile(double size, QColor colour, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    QColor m_colour;
    QString m_symbol;
};

} // namespace tessarune
