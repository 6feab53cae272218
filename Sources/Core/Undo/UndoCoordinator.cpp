#include "Core/Undo/UndoCoordinator.hpp"

namespace tessarune {

UndoCoordinator::UndoCoordinator(std::shared_ptr<UndoManager> manager)
    : m_manager(std::move(manager)) {}

UndoCoordinator& UndoCoordinator::shared() {
    static UndoCoordinator coordinator(std::make_shared<UndoManager>());
    return coordinator;
}

} // namespace tessarune
