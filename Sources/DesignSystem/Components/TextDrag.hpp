#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>

class QObject;

namespace tessarune {

// Drags `text` as plain text, the one format the Settings lists and other applications read, showing
// `image` under the pointer at `hotSpot`; offers a move or a copy and returns when the drag ends.
// `source` may be destroyed meanwhile: the caller checks it before touching it again.
void runTextDrag(QObject* source, const QString& text, const QPixmap& image, QPoint hotSpot);

} // namespace tessarune
