#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tessarune {

// Text set into a box of fixed width: wrapped onto at most `maxLines` lines, shrunk step by step
// down to `minScale` of its size while it does not fit, then cut with an ellipsis on the last line.
struct FittedText {
    QFont font;
    QStringList lines;
    double lineHeight = 0;
    double height() const { return lineHeight * lines.size(); }
};

FittedText fitText(const QString& text, double size, QFont::Weight weight, double width, int maxLines,
                   double minScale);

// One line of `font` no wider than `width`, cut at the end with an ellipsis.
QString elidedLine(const QString& text, const QFont& font, double width);

} // namespace tessarune
