/*
 * Sets text into a fixed width by trial: each pass picks a font size, measures the text with it
 * and stops at the first size that fits. The smallest allowed size is accepted whether or not it
 * fits, and the overflow is then cut with an ellipsis. One-line text is measured directly, while
 * longer limits go through wrapped().
 */
#include "Features/LurelRing/Views/LurelTextFit.hpp"

#include "DesignSystem/Typography.hpp"

#include <QFontMetricsF>
#include <QTextLayout>

namespace tessarune {

namespace {

// Breaks between words where it can and inside a word that is wider than the line. Lines come back
// trimmed, so their lengths no longer add up to the length of the text.
QStringList wrapped(const QString& text, const QFont& font, double width, int& lineCount) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    lineCount = static_cast<int>(lines.size());
    return lines;
}

} // namespace

QString elidedLine(const QString& text, const QFont& font, double width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

FittedText fitText(const QString& text, double size, QFont::Weight weight, double width, int maxLines,
                   double minScale) {
    FittedText fitted;
    const QString single = QString(text).replace(u'\n', u' ');
    constexpr double step = 0.05;
    for (double scale = 1.0;; scale -= step) {
        // The tolerance absorbs rounding from the repeated subtraction. With minScale 0.78 the
        // sizes tried are 1.0, 0.95, 0.9, 0.85 and then exactly 0.78.
        const bool last = scale - step < minScale - 1e-9;
        const double actual = last ? size * minScale : size * scale;
        fitted.font = Typography::font(actual, weight);
        fitted.lineHeight = QFontMetricsF(fitted.font).height();
        int count = 0;
        QStringList lines = maxLines == 1 ? QStringList{single} : wrapped(single, fitted.font, width, count);
        const bool fits = maxLines == 1 ? QFontMetricsF(fitted.font).horizontalAdvance(single) <= width
                                        : count <= maxLines;
        if (fits || last) {
            if (!fits) {
                // Keep the first lines and cut the rest of the text into the last one.
                QStringList kept = lines.mid(0, maxLines - 1);
                qsizetype used = 0;
                for (const QString& line : kept) {
                    // Trimming dropped the spaces between lines, so each line is searched for from
                    // the end of the one before it.
                    used = single.indexOf(line, used) + line.size();
                }
                kept.append(elidedLine(single.mid(used).trimmed(), fitted.font, width));
                lines = kept;
            }
            fitted.lines = lines;
            return fitted;
        }
    }
}

} // namespace tessarune
