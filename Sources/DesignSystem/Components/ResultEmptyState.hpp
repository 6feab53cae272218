#pragma once

#include <QWidget>

class QLabel;

namespace tessarune {

class GlyphButton;

// What a chooser shows when a search finds nothing: a faint symbol, the text, an optional hint,
// centred across the full width.
class ResultEmptyState : public QWidget {
    Q_OBJECT
public:
    // The text's size and opacity and the gap below the symbol; the choosers' defaults.
    struct Look {
        double textSize = 11;
        double textOpacity = 0.42;
        int spacing = 7;
    };
    ResultEmptyState(const QString& symbol, double symbolSize, double padding, QWidget* parent = nullptr);
    ResultEmptyState(const QString& symbol, double symbolSize, double padding, Look look, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setHint(const QString& hint); // empty: no hint line
    QLabel* textLabel() const { return m_text; }
    QLabel* hintLabel() const { return m_hint; }

private:
    QLabel* m_text;
    QLabel* m_hint;
};

} // namespace tessarune
