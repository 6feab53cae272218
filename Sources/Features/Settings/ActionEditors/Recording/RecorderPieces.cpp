/*
 * Flows styled texts into lines and paints them as one vertically centred block. The constructor
 * does the measuring once and turns the pieces into fragments, each with its line and x; the sizes
 * and the painting then read those results, so what was measured is what gets drawn.
 */
#include "Features/Settings/ActionEditors/Recording/RecorderPieces.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

namespace tessarune {

namespace {

struct Span {
    QString text;
    double width;
};

constexpr QChar breakHere(0x200B); // zero width space

// A text too wide for the box, broken at word boundaries and after the "+" of a combination where
// it can be, anywhere else.
std::vector<Span> brokenLines(const RecorderPiece& piece, double width) {
    QString breakable = piece.text;
    // The invisible space gives the layout a place to break after "+", so a long combination
    // splits between its keys before it splits inside one.
    breakable.replace(QLatin1Char('+'), QStringLiteral("+") + breakHere);
    QTextLayout layout(breakable, piece.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<Span> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // At least 1, so that a tiny box still gets a usable line width.
        line.setLineWidth(std::max(1.0, width));
        // The helper spaces and the blanks at a break are taken out, which is why the width is
        // measured again from the text that is left.
        const QString text = breakable.mid(line.textStart(), line.textLength()).remove(breakHere).trimmed();
        if (!text.isEmpty()) {
            spans.push_back({text, QFontMetricsF(piece.font).horizontalAdvance(text)});
        }
    }
    layout.endLayout();
    return spans;
}

} // namespace

RecorderPiecesLayout::RecorderPiecesLayout(const std::vector<RecorderPiece>& pieces, double width, double spacing)
    : m_pieces(pieces) {
    double x = 0;
    // Appends a text at x, the end of the current line. The spacing goes in front of a text that
    // has something before it, so a line neither starts nor ends with a gap.
    const auto place = [&](int piece, const QString& text, double textWidth, bool newLine) {
        if (newLine || m_lines.empty()) {
            m_lines.emplace_back();
            x = 0;
        } else if (x > 0) {
            x += spacing;
        }
        Line& line = m_lines.back();
        m_fragments.push_back({text, piece, int(m_lines.size()) - 1, x, textWidth});
        x += textWidth;
        line.width = x;
        line.height = std::max(line.height, QFontMetricsF(m_pieces[size_t(piece)].font).height());
    };
    for (int i = 0; i < int(pieces.size()); ++i) {
        const RecorderPiece& piece = pieces[size_t(i)];
        const double natural = QFontMetricsF(piece.font).horizontalAdvance(piece.text);
        // Taken before anything of this piece is placed, since place() moves x.
        const bool lineEmpty = m_lines.empty() || x == 0;
        // Before the face has a width, everything stands on one line.
        if (width <= 0 || (lineEmpty ? natural <= width : x + spacing + natural <= width)) {
            // With a width of 100 and a spacing of 9, pieces of 60 and 40 need 109, so the second
            // one starts a new line; from 109 on they share one.
            place(i, piece.text, natural, false);
        } else if (natural <= width) {
            place(i, piece.text, natural, true);
        } else {
            bool first = true;
            for (const Span& span : brokenLines(piece, width)) {
                // The first part uses the current line if that is still empty; each later part
                // opens its own. The next piece may still follow the last part on its line.
                place(i, span.text, span.width, !(first && lineEmpty));
                first = false;
            }
        }
    }
}

double RecorderPiecesLayout::height() const {
    double height = 0;
    for (const Line& line : m_lines) {
        height += line.height;
    }
    return height;
}

double RecorderPiecesLayout::width() const {
    double width = 0;
    for (const Line& line : m_lines) {
        width = std::max(width, line.width);
    }
    return width;
}

void RecorderPiecesLayout::paint(QPainter& painter, double left, double midY) const {
    std::vector<double> tops;
    // Lines of 20 and 16 around a midY of 30 start at 12 and 32 and end at 48.
    double top = midY - height() / 2;
    for (const Line& line : m_lines) {
        tops.push_back(top);
        top += line.height;
    }
    for (const Fragment& fragment : m_fragments) {
        const RecorderPiece& piece = m_pieces[size_t(fragment.piece)];
        const QFontMetricsF metrics(piece.font);
        const double centre = tops[size_t(fragment.line)] + m_lines[size_t(fragment.line)].height / 2;
        painter.setFont(piece.font);
        painter.setPen(piece.colour);
        // drawText takes the baseline, not the top: with an ascent of 12 and a descent of 4 it
        // lies 4 below the centre, and the text reaches 8 to either side.
        painter.drawText(QPointF(left + fragment.x, centre + (metrics.ascent() - metrics.descent()) / 2), fragment.text);
    }
}

double recorderPiecesWidth(const std::vector<RecorderPiece>& pieces, double spacing) {
    double width = 0;
    for (const RecorderPiece& piece : pieces) {
        width += QFontMetricsF(piece.font).horizontalAdvance(piece.text) + spacing;
    }
    return width;
}

QStringList recorderPieceTexts(const std::vector<RecorderPiece>& pieces) {
    QStringList result;
    for (const RecorderPiece& piece : pieces) {
        result << piece.text;
    }
    return result;
}

} // namespace tessarune
