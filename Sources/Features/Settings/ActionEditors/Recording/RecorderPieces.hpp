#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

class QPainter;

namespace tessarune {

// One text of a recorder's face (the key and trigger recorders): drawn in a row after the status dot.
struct RecorderPiece {
    QString text;
    QFont font;
    QColor colour;
};

// The pieces laid out in a box of a given width: each follows the one before on its line when it fits
// there whole, else it starts the next line; a piece wider than the whole box breaks across lines.
// Nothing is cut, so a narrow face grows taller instead of hiding the end of its texts.
class RecorderPiecesLayout {
public:
    struct Fragment {
        QString text;
        int piece;
        int line;
        double x;
        double width;
    };

    RecorderPiecesLayout(const std::vector<RecorderPiece>& pieces, double width, double spacing);

    const std::vector<Fragment>& fragments() const { return m_fragments; }
    int lineCount() const { return int(m_lines.size()); }
    double height() const;
    // The widest line.
    double width() const;
    // Draws the lines from `left`, the whole block centred on `midY`; each text is centred on its line.
    void paint(QPainter& painter, double left, double midY) const;

private:
    struct Line {
        double height = 0;
        double width = 0;
    };
    std::vector<RecorderPiece> m_pieces;
    std::vector<Fragment> m_fragments;
    std::vector<Line> m_lines;
};

// Their widths on one line, with `spacing` after each.
double recorderPiecesWidth(const std::vector<RecorderPiece>& pieces, double spacing);
QStringList recorderPieceTexts(const std::vector<RecorderPiece>& pieces);

} // namespace tessarune
