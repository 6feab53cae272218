#pragma once

#include "Core/Undo/UndoManager.hpp"

#include <memory>

namespace tessarune {

// Where an edit registers how to reverse itself under a name for the Undo and Redo menu items, and
// where undo, redo and forgetting everything are asked for. It keeps no history beyond its manager,
// whose state (can undo, action names) is read there. Main thread only.
class UndoCoordinator {
public:
    explicit UndoCoordinator(std::shared_ptr<UndoManager> manager);

    // The one coordinator of the process, with a manager of its own; made on first use.
    static UndoCoordinator& shared();

    UndoManager& manager() const { return *m_manager; }

    // Registers one reversal and names it. The target is held weakly: a reversal whose target has gone
    // does nothing.
    template <class T, class Inverse>
    void registerUndo(const std::shared_ptr<T>& target, const QString& description, Inverse inverse) {
        m_manager->registerUndo([weak = std::weak_ptr<T>(target), inverse = std::move(inverse)] {
            if (std::shared_ptr<T> alive = weak.lock()) {
                inverse(alive);
            }
        });
        m_manager->setActionName(description);
    }

    void undo() { m_manager->undo(); }
    void redo() { m_manager->redo(); }
    void clear() { m_manager->removeAllActions(); }

private:
    std::shared_ptr<UndoManager> m_manager;
};

} // namespace tessarune
