#pragma once

#include <QStringList>

#include <functional>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDropEvent;

namespace tessarune {

// The drop side of a row or the item list: any drag with plain text is welcome (from other
// applications too); what it means is left to `onDrop`, whose answer accepts or refuses the drop.
// A widget forwards its drag events here.
struct TextDropTarget {
    std::function<void(bool)> onTargetedChange;
    std::function<bool(const QStringList&)> onDrop;

    void enter(QDragEnterEvent* event) const;
    void leave() const;
    void drop(QDropEvent* event) const;
};

} // namespace tessarune
