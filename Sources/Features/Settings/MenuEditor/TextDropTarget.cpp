#include "Features/Settings/MenuEditor/TextDropTarget.hpp"

#include "Features/Settings/MenuEditor/ItemDragState.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace tessarune {

void TextDropTarget::enter(QDragEnterEvent* event) const {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onTargetedChange) {
        onTargetedChange(true);
    }
}

void TextDropTarget::leave() const {
    if (onTargetedChange) {
        onTargetedChange(false);
    }
}

void TextDropTarget::drop(QDropEvent* event) const {
    // Read now: the data goes with the drag. The handler may rebuild the list, and this target with it.
    const QStringList texts = ItemDragState::textsOf(event->mimeData());
    const auto handler = onDrop;
    if (handler && handler(texts)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace tessarune
