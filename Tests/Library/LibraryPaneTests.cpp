#include "Data/Stores/GlobalLibraryController.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "Features/Settings/Panes/SettingsWriteErrorBanner.hpp"
#include "Library/LibraryFixtures.hpp"
#include "Support/ScriptableLibraryStore.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace {

struct PaneFixture : ::testing::Test {
    std::shared_ptr<ScriptableLibraryStore> store = std::make_shared<ScriptableLibraryStore>();
    GlobalLibraryController controller;
    std::unique_ptr<LibraryPane> pane;

    void open(GlobalLibrary library) {
        store->stored = std::move(library);
        controller.setup(store);
        awaitTask(controller.load());
        pane = std::make_unique<LibraryPane>(controller, nullptr);
        pane->resize(900, 700);
        pane->show();
        drainEvents();
    }

    // The actions section as text: headers "[name n]", rows by their names.
    QStringList actionSection() const {
        QStringList out;
        for (QWidget* widget : pane->actionSectionWidgets()) {
            if (auto* header = qobject_cast<LibraryGroupHeader*>(widget)) {
                out << QStringLiteral("[%1 %2]").arg(header->name().value_or(QStringLiteral("未分類"))).arg(header->count());
            } else if (auto* row = qobject_cast<LibraryRow*>(widget)) {
                out << row->content().name;
            } else if (qobject_cast<LibraryEmptyRow*>(widget)) {
                out << QStringLiteral("empty");
            }
        }
        return out;
    }

};

QAbstractButton* buttonTitled(QWidget* root, const QString& title) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

QStringList rows(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) {
        out << QString::fromUtf8(item);
    }
    return out;
}

} // namespace

TEST_F(PaneFixture, EmptyFlatAndGroupedLists) {
    open(GlobalLibrary::empty);
    EXPECT_EQ(pane->triggerSection()->countText(), QStringLiteral("0件"));
    EXPECT_EQ(pane->actionSection()->countText(), QStringLiteral("0件"));
    EXPECT_EQ(actionSection(), QStringList{QStringLiteral("empty")});
    EXPECT_FALSE(pane->banner()->isVisible());
    EXPECT_EQ(pane->objectName(), QStringLiteral("settings.library.root"));

    awaitTask(controller.addAction(textAction(1, QStringLiteral(" \u3000"))));
    awaitTask(controller.addAction(textAction(2)));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"action 1", "action 2"})) << "blank groups: a flat list without headers";

    awaitTask(controller.setActionGroup(libraryID(2), QStringLiteral("Work")));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"[Work 1]", "action 2", "[未分類 1]", "action 1"}));
    EXPECT_EQ(pane->actionSection()->countText(), QStringLiteral("2件"));
    EXPECT_LE(pane->column()->width(), 720) << "the column keeps to 720 at the leading edge";
    EXPECT_EQ(pane->column()->x(), 0);
}

TEST_F(PaneFixture, APublishReusesRowsSoHoverAndScrollSurvive) {
    std::vector<SavedAction> many;
    for (int n = 1; n <= 40; ++n) {
        many.push_back(textAction(n));
    }
    open(GlobalLibrary{{}, many, {}});
    LibraryRow* row = pane->actionRow(libraryID(30));
    ASSERT_TRUE(row);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    ASSERT_TRUE(row->hovering());
    EXPECT_TRUE(row->editButton()->isVisible());
    pane->verticalScrollBar()->setValue(300);

    SavedAction renamed = textAction(30);
    renamed.setName(QStringLiteral("renamed"));
    awaitTask(controller.addAction(renamed));
    drainEvents();
    EXPECT_EQ(pane->actionRow(libraryID(30)), row) << "the same row, updated in place";
    EXPECT_EQ(row->content().name, QStringLiteral("renamed"));
    EXPECT_TRUE(row->hovering());
    EXPECT_EQ(pane->verticalScrollBar()->value(), 300);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->editButton()->isVisible());
    EXPECT_TRUE(row->editButton()->sizePolicy().retainSizeWhenHidden()) << "hidden buttons keep their space";
}

TEST_F(PaneFixture, DeleteButtonRemovesAndAFailedWriteShowsTheBannerUntilOneSucceeds) {
    open(GlobalLibrary{{SavedTrigger(libraryID(50), QStringLiteral("T"), TriggerKind::mouse(2, 0x80000), OperationMode::click)},
                       {textAction(1), textAction(2)},
                       {}});
    LibraryRow* trigger = pane->triggerRow(libraryID(50));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->content().typeLabel, QStringLiteral("マウス"));
    EXPECT_EQ(trigger->content().value, TriggerKind::mouse(2, 0x80000).displayLabel());

    store->failWrites = true;
    pane->actionRow(libraryID(1))->deleteButton()->click();
    ASSERT_TRUE(spinUntil([&] { return controller.lastWriteError().has_value(); }));
    drainEvents();
    EXPECT_TRUE(pane->banner()->isVisible());
    EXPECT_EQ(pane->banner()->message(), QStringLiteral("保存に失敗しました（アクション削除）"));
    EXPECT_TRUE(pane->actionRow(libraryID(1))) << "the row is back: nothing was deleted";

    store->failWrites = false;
    pane->actionRow(libraryID(1))->deleteButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !controller.lastWriteError().has_value(); }));
    drainEvents();
    EXPECT_FALSE(pane->banner()->isVisible());
    EXPECT_FALSE(pane->actionRow(libraryID(1)));
    EXPECT_EQ(store->stored.savedActions.size(), 1u);
}

TEST_F(PaneFixture, HeadersTakeActionAndGroupDropsAndIgnoreOtherText) {
    open(GlobalLibrary{{}, actionsIn({"A", "B", "C", nullptr}), names({"A", "B", "C"})});
    LibraryGroupHeader* c = pane->groupHeader(QStringLiteral("C"));
    LibraryGroupHeader* ungrouped = pane->groupHeader(std::nullopt);
    ASSERT_TRUE(c && ungrouped);

    QMimeData text;
    text.setText(QStringLiteral("from another application"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(c->targeted()) << "any text highlights";
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &drop);
    EXPECT_FALSE(c->targeted());
    drainEvents();
    EXPECT_EQ(store->saves, 0) << "text that does not parse is ignored";

    c->dropText(LibraryDnD::actionPayload(libraryID(4)));
    ASSERT_TRUE(spinUntil([&] { return store->saves == 1; }));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"[A 1]", "action 1", "[B 1]", "action 2", "[C 2]", "action 3", "action 4"}));

    c->dropText(LibraryDnD::groupPayload(QStringLiteral("A")));
    ASSERT_TRUE(spinUntil([&] { return store->saves == 2; }));
    EXPECT_EQ(store->stored.actionGroupOrder, names({"B", "A", "C"}));

    pane->groupHeader(QStringLiteral("A"))->dropText(LibraryDnD::actionPayload(libraryID(3)));
    ASSERT_TRUE(spinUntil([&] { return store->saves == 3; }));
    pane->groupHeader(std::nullopt);
    drainEvents();
    ASSERT_TRUE(pane->groupHeader(std::nullopt) == nullptr) << "no ungrouped action is left";
    pane->groupHeader(QStringLiteral("C"))->dropText(LibraryDnD::groupPayload(QStringLiteral("C")));
    pane->groupHeader(QStringLiteral("C"))->dropText(QStringLiteral("tngroup:"));
    pane->groupHeader(QStringLiteral("C"))->dropText(LibraryDnD::actionPayload(libraryID(999)));
    drainEvents(6);
    EXPECT_EQ(store->saves, 3) << "a group on itself, an empty group name and a deleted action write nothing";
}

TEST_F(PaneFixture, UngroupedHeaderTakesActionsButNotGroups) {
    open(GlobalLibrary{{}, actionsIn({"A", nullptr}), {}});
    LibraryGroupHeader* ungrouped = pane->groupHeader(std::nullopt);
    ASSERT_TRUE(ungrouped);
    ungrouped->dropText(LibraryDnD::groupPayload(QStringLiteral("A")));
    drainEvents(6);
    EXPECT_EQ(store->saves, 0);
    ungrouped->dropText(LibraryDnD::actionPayload(libraryID(1)));
    ASSERT_TRUE(spinUntil([&] { return store->saves == 1; }));
    EXPECT_EQ(store->stored.savedActions[0].group(), std::nullopt);
    EXPECT_FALSE(ungrouped->dissolveButton()->isVisible());
    pane->requestRename(std::nullopt);
    pane->requestDissolve(std::nullopt);
    EXPECT_FALSE(pane->groupDialog());
    EXPECT_FALSE(pane->dissolveDialog());
}

TEST_F(PaneFixture, NewGroupDialogClosesBeforeItsWriteAndTrimsTheName) {
    open(GlobalLibrary{{}, actionsIn({"A", nullptr}), {}});
    auto* menu = static_cast<ActionGroupMenu*>(pane->actionRow(libraryID(2))->accessory());
    ASSERT_TRUE(menu->onNew);
    menu->onNew();
    ASSERT_TRUE(pane->groupDialog());
    EXPECT_TRUE(pane->groupDialog()->isVisible());
    EXPECT_EQ(pane->groupDialog()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(pane->groupDialogField()->text().isEmpty());
    pane->groupDialogField()->setText(QStringLiteral("\u3000 新しい "));
    store->holdWrites = true;
    buttonTitled(pane->groupDialog(), QStringLiteral("作成"))->click();
    EXPECT_FALSE(pane->groupDialog() && pane->groupDialog()->isVisible()) << "closed at once";
    ASSERT_TRUE(spinUntil([&] { return store->heldWrites() == 1; }));
    store->release(0);
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions[1].group() == QStringLiteral("新しい"); }));

    menu = static_cast<ActionGroupMenu*>(pane->actionRow(libraryID(2))->accessory());
    menu->onNew();
    pane->groupDialogField()->setText(QStringLiteral("   "));
    buttonTitled(pane->groupDialog(), QStringLiteral("作成"))->click();
    drainEvents(6);
    EXPECT_EQ(store->saves, 1) << "a blank name writes nothing";
}

TEST_F(PaneFixture, RenameAndDissolveGoThroughTheirDialogs) {
    open(GlobalLibrary{{}, actionsIn({"Work", "Home", "Work"}), {}});
    pane->requestRename(QStringLiteral("Work"));
    ASSERT_TRUE(pane->groupDialog());
    EXPECT_EQ(pane->groupDialogField()->text(), QStringLiteral("Work"));
    pane->groupDialogField()->setText(QStringLiteral(" Work "));
    buttonTitled(pane->groupDialog(), QStringLiteral("変更"))->click();
    drainEvents(6);
    EXPECT_EQ(store->saves, 0) << "the same name writes nothing";

    pane->requestRename(QStringLiteral("Work"));
    pane->groupDialogField()->setText(QStringLiteral("Home"));
    buttonTitled(pane->groupDialog(), QStringLiteral("変更"))->click();
    ASSERT_TRUE(spinUntil([&] { return store->saves == 1; }));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"[Home 3]", "action 1", "action 2", "action 3"})) << "two groups became one";

    pane->requestDissolve(QStringLiteral("Home"));
    QMessageBox* box = pane->dissolveDialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("「Home」を解散しますか？"));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QAbstractButton* dissolve = buttonTitled(box, QStringLiteral("解散する"));
    ASSERT_TRUE(dissolve);
    EXPECT_EQ(box->buttonRole(dissolve), QMessageBox::DestructiveRole);
    buttonTitled(box, QStringLiteral("キャンセル"))->click();
    drainEvents(6);
    EXPECT_EQ(store->saves, 1) << "cancelling writes nothing";

    pane->requestDissolve(QStringLiteral("Home"));
    buttonTitled(pane->dissolveDialog(), QStringLiteral("解散する"))->click();
    ASSERT_TRUE(spinUntil([&] { return store->saves == 2; }));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"action 1", "action 2", "action 3"}));
}

TEST_F(PaneFixture, SheetsAreKeyedAndSaveClosesThemBeforeTheWrite) {
    open(GlobalLibrary{{}, {textAction(1, QStringLiteral("G"))}, {}});
    pane->actionSection()->addRow()->click();
    ASSERT_TRUE(pane->sheet());
    EXPECT_EQ(pane->sheetKey(), QStringLiteral("new"));
    EXPECT_EQ(pane->sheet()->windowModality(), Qt::WindowModal);
    QPointer<EditorScaffold> first = pane->sheet();

    pane->actionRow(libraryID(1))->editButton()->click();
    EXPECT_EQ(pane->sheetKey(), QStringLiteral("00000000-0000-0000-0000-000000000001"));
    drainEvents();
    EXPECT_FALSE(first) << "a new key replaces the sheet";

    auto* editor = qobject_cast<SavedActionEditor*>(pane->sheet());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), QStringLiteral("アクションを編集"));
    editor->nameField()->setText(QStringLiteral("  changed "));
    store->holdWrites = true;
    editor->saveButton()->click();
    drainEvents();
    EXPECT_FALSE(pane->sheet()) << "closed before the write";
    ASSERT_TRUE(spinUntil([&] { return store->heldWrites() == 1; }));
    EXPECT_EQ(pane->actionRow(libraryID(1))->content().name, QStringLiteral("changed")) << "published at once";
    store->release(0);
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions[0].name() == QStringLiteral("changed"); }));
    EXPECT_EQ(store->stored.savedActions.size(), 1u) << "an edited entry keeps its id";

    // Saving a new trigger into a store that fails: the sheet stays closed and the banner shows it.
    store->holdWrites = false;
    store->failWrites = true;
    pane->triggerSection()->addRow()->click();
    auto* trigger = qobject_cast<SavedTriggerEditor*>(pane->sheet());
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->title(), QStringLiteral("開き方を保存"));
    EXPECT_FALSE(trigger->saveButton()->isEnabled());
    trigger->nameField()->setText(QStringLiteral("開く"));
    trigger->setRecorded(TriggerKind::mouse(2, 0));
    ASSERT_TRUE(trigger->saveButton()->isEnabled());
    trigger->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return controller.lastWriteError() == QStringLiteral("保存に失敗しました（トリガー保存）"); }));
    drainEvents();
    EXPECT_FALSE(pane->sheet());
    EXPECT_TRUE(controller.library().savedTriggers.empty());
}

TEST_F(PaneFixture, CancellingASheetWritesNothing) {
    open(GlobalLibrary::empty);
    pane->actionSection()->addRow()->click();
    auto* editor = qobject_cast<SavedActionEditor*>(pane->sheet());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), QStringLiteral("アクションを保存"));
    editor->cancelButton()->click();
    drainEvents();
    EXPECT_FALSE(pane->sheet());
    EXPECT_EQ(store->saves, 0);
}

