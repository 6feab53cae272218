#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tessarune {

class TriggerKind;

// The symbol that stands before a trigger's label: one symbol at a size and colour, in a square.
class TriggerKindSymbol final : public QWidget {
    Q_OBJECT
public:
    TriggerKindSymbol(double size, QColor colour, QWidget* parent = nullptr);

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
