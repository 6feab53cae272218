/*
 * Covers undo and redo built from registered closures: an entry has a target, a name and a
 * reversal, and a reversal that registers its own counterpart while it runs provides the redo.
 * appendLine and its removal register each other in this way. An entry does not keep its target
 * alive, and one whose target has gone is skipped.
 */
#include "Core/Undo/UndoCoordinator.hpp"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

struct Document {
    QStringList lines;
};

// Appends a line and registers its removal, whose own reversal appends it again.
void appendLine(UndoCoordinator& undo, const std::shared_ptr<Document>& document, const QString& line) {
    document->lines.append(line);
    // The closures use the document handed to them instead of capturing the shared pointer, which
    // would keep the target alive. The coordinator is captured by reference and must outlive its
    // entries.
    undo.registerUndo(document, QStringLiteral("Add %1").arg(line), [&undo, line](const std::shared_ptr<Document>& doc) {
        doc->lines.removeLast();
        undo.registerUndo(doc, QString(), [&undo, line](const std::shared_ptr<Document>& again) { appendLine(undo, again, line); });
    });
}

} // namespace

TEST(UndoCoordinator, UndoesAndRedoesUnderTheGivenNames) {
    UndoCoordinator undo(std::make_shared<UndoManager>());
    auto document = std::make_shared<Document>();
    // Nothing to undo or redo: nothing happens.
    undo.undo();
    undo.redo();
    EXPECT_FALSE(undo.manager().canUndo());

    appendLine(undo, document, QStringLiteral("one"));
    appendLine(undo, document, QStringLiteral("two"));
    EXPECT_EQ(undo.manager().undoActionName(), QStringLiteral("Add two"));

    undo.undo();
    EXPECT_EQ(document->lines, QStringList{QStringLiteral("one")});
    EXPECT_TRUE(undo.manager().canRedo());
    // The removal registered its counterpart with an empty name, so this name is carried over from
    // the action that was undone.
    EXPECT_EQ(undo.manager().redoActionName(), QStringLiteral("Add two"));
    EXPECT_EQ(undo.manager().undoActionName(), QStringLiteral("Add one"));

    undo.redo();
    EXPECT_EQ(document->lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(undo.manager().undoActionName(), QStringLiteral("Add two"));
    EXPECT_FALSE(undo.manager().canRedo());

    // A new edit after an undo forgets what could be redone.
    undo.undo();
    appendLine(undo, document, QStringLiteral("three"));
    EXPECT_FALSE(undo.manager().canRedo());

    // Clearing forgets the entries without running them, which is why the document still holds
    // both lines at the end.
    undo.clear();
    EXPECT_FALSE(undo.manager().canUndo());
    undo.undo();
    EXPECT_EQ(document->lines, (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
}

TEST(UndoCoordinator, AnEmptyNameStaysEmptyAndAGoneTargetIsSkipped) {
    UndoCoordinator undo(std::make_shared<UndoManager>());
    int calls = 0;
    {
        auto target = std::make_shared<int>(0);
        undo.registerUndo(target, QString(), [&calls](const std::shared_ptr<int>&) { ++calls; });
        EXPECT_EQ(undo.manager().undoActionName(), QString());
    }
    // The last strong reference to the target went with the block above.
    undo.undo();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(undo.manager().canUndo());

    EXPECT_EQ(&UndoCoordinator::shared(), &UndoCoordinator::shared());
    EXPECT_EQ(&UndoCoordinator::shared().manager(), &UndoCoordinator::shared().manager());
}
