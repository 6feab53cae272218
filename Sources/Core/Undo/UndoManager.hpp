#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace tessarune {

// Two stacks of reversible actions. What is registered while nothing is being undone goes on the
// undo stack (and forgets what could be redone); what is registered while undoing goes on the redo
// stack, and while redoing on the undo stack again. Every registration is one action of its own, with
// no limit on how many are kept. Main thread only.
class UndoManager {
public:
    using Handler = std::function<void()>;

    void registerUndo(Handler handler);
    // Names the action registered last (on the stack registrations go to now).
    void setActionName(const QString& name);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }
    // Empty when there is nothing to undo or redo.
    QString undoActionName() const { return m_undo.empty() ? QString() : m_undo.back().name; }
    QString redoActionName() const { return m_redo.empty() ? QString() : m_redo.back().name; }

    // Runs the latest action; does nothing when there is none.
    void undo();
    void redo();
    void removeAllActions();

private:
    struct Entry {
        Handler handler;
        QString name;
    };

    std::vector<Entry>& registering() { return m_undoing ? m_redo : m_undo; }
    void run(std::vector<Entry>& from, bool& flag);

    std::vector<Entry> m_undo;
    std::vector<Entry> m_redo;
    bool m_undoing = false;
    bool m_redoing = false;
};

} // namespace tessarune
