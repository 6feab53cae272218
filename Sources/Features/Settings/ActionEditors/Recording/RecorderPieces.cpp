#include "Features/Settings/ActionEditors/Recording/RecorderPieces.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

namespace tessarune {

void paintRecorderPieces(QPainter& painter, const std::vector<RecorderPiece>& pieces, double x, double right,
                         double midY, double spacing) {
    for (const RecorderPiece& piece : pieces) {
        const QFontMetricsF metrics(piece.font);
        const double available = right - x;
        if (available <= 0) {
            break;
        }
        const QString shown = metrics.elidedText(piece.text, Qt::ElideRight, available);
        painter.setFont(piece.font);
        painter.setPen(piece.colour);
        painter.drawText(QPointF(x, midY + (metrics.ascent() - metrics.descent()) / 2), shown);
        x += metrics.horizontalAdvance(shown) + spacing;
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
