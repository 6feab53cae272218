#include "Core/Undo/UndoManager.hpp"

namespace tessarune {

void UndoManager::registerUndo(Handler handler) {
    if (!m_undoing && !m_redoing) {
        m_redo.clear();
    }
    registering().push_back(Entry{std::move(handler), QString()});
}

void UndoManager::setActionName(const QString& name) {
    std::vector<Entry>& stack = registering();
    if (!stack.empty()) {
        stack.back().name = name;
    }
}

void UndoManager::undo() {
    if (canUndo() && !m_undoing && !m_redoing) {
        run(m_undo, m_undoing);
    }
}

void UndoManager::redo() {
    if (canRedo() && !m_undoing && !m_redoing) {
        run(m_redo, m_redoing);
    }
}

void UndoManager::run(std::vector<Entry>& from, bool& flag) {
    Entry entry = std::move(from.back());
    from.pop_back();
    flag = true;
    std::vector<Entry>& to = &from == &m_undo ? m_redo : m_undo;
    const size_t before = to.size();
    entry.handler();
    // What the action registered on its way back keeps its name unless it chose another.
    for (size_t i = before; i < to.size(); ++i) {
        if (to[i].name.isEmpty()) {
            to[i].name = entry.name;
        }
    }
    flag = false;
}

void UndoManager::removeAllActions() {
    m_undo.clear();
    m_redo.clear();
}

} // namespace tessarune
