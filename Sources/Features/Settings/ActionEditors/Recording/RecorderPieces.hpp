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

// Draws the pieces from `x`, `spacing` apart, centred on `midY`, each cut to end before `right`.
void paintRecorderPieces(QPainter& painter, const std::vector<RecorderPiece>& pieces, double x, double right,
                         double midY, double spacing);
// Their widths with `spacing` after each.
double recorderPiecesWidth(const std::vector<RecorderPiece>& pieces, double spacing);
QStringList recorderPieceTexts(const std::vector<RecorderPiece>& pieces);

} // namespace tessarune
