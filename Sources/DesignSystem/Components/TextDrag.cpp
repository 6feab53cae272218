/*
 * Wraps a string in a drag and runs it, proposing a move by default.
 */
#include "DesignSystem/Components/TextDrag.hpp"

#include <QDrag>
#include <QMimeData>

namespace tessarune {

void runTextDrag(QObject* source, const QString& text, const QPixmap& image, QPoint hotSpot) {
    auto* drag = new QDrag(source);
    // The drag takes ownership of the data in setMimeData, so nothing here deletes it.
    auto* data = new QMimeData;
    data->setText(text);
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

} // namespace tessarune
