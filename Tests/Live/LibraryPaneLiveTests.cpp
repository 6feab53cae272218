/*
 * Drives the library pane with X pointer and key input and checks the results by loading the
 * library file again. Each test first calls the fixture's open, which writes the file, loads a
 * controller from it and shows the pane in a window; the helpers then turn rows of the action list
 * into screen points for the input client. Clicks, drags and typed keys pass through the pane and
 * its dialogs to the controller and on to the file. Because this takes time, each step waits for
 * its visible or stored effect before the next one builds on it.
 */
#include "LiveMenuChoice.hpp"
#include "LiveSupport.hpp"

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Features/Settings/Library/LibraryListModel.hpp"
#include "Features/Settings/Library/LibraryListView.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

// The number fills the last group of the UUID, padded with zeros to its 12 digits: id(4) ends in
// 000000000004 and id(90) in 000000000090. Equal numbers give equal ids, so a test can name an
// entry again without keeping its id.
QUuid id(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Leaving out the group makes an ungrouped action, which has no value in group() rather than an
// empty name.
SavedAction action(int n, const QString& name, Action value, std::optional<QString> group = std::nullopt) {
    return SavedAction(id(n), name, std::move(value), std::move(group));
}

// X keycodes of the keys typed here.
constexpr xcb_keycode_t xControl = 37;
// A keycode names a key, and the server's layout decides which letter it types. The names the
// tests expect, such as "home" and "took", therefore need a layout that puts these letters on
// these keys.
constexpr xcb_keycode_t xReturn = 36;
constexpr xcb_keycode_t xA = 38;
constexpr xcb_keycode_t xK = 45;
constexpr xcb_keycode_t xN = 57;
constexpr xcb_keycode_t xE = 26;
constexpr xcb_keycode_t xW = 25;
constexpr xcb_keycode_t xH = 43;
constexpr xcb_keycode_t xO = 32;
constexpr xcb_keycode_t xM = 58;
constexpr xcb_keycode_t xT = 28;
constexpr xcb_keycode_t xU = 30;
constexpr xcb_keycode_t xAlt = 64;

// The title must equal the button's whole text, including an ampersand if the text has one for a
// shortcut. Hidden buttons are passed over, and the result is null when no visible button matches.
QAbstractButton* buttonTitled(QWidget* root, const QString& title) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == title && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

// The library pane in a window on the real display, over a real library file.
class LibraryPaneLiveTest : public ::testing::Test {
protected:
    // The order matters: the file must be complete before the controller loads it, and the
    // controller must be loaded before the pane is built on it. A failed assertion in here returns
    // only from this function, not from the test that called it.
    void open(const GlobalLibrary& library) {
        m_path = test::TemporaryXdgFolders::root() + QStringLiteral("/library-live/") + GlobalLibraryStore::fileName;
        // Every test uses the same path, so what an earlier one left there is removed first.
        QFile::remove(m_path);
        test::awaitTask(GlobalLibraryStore(m_path).save(library));
        // The controller gets a store object of its own. The stored() helper makes another one on
        // the same path, so the checks see what reached the file and not what the controller holds
        // in memory.
        m_controller.setup(std::make_shared<GlobalLibraryStore>(m_path));
        test::awaitTask(m_controller.load());
        m_window = std::make_unique<QWidget>();
        m_window->resize(860, 720);
        m_window->move(40, 40);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_pane = new LibraryPane(m_controller, nullptr, m_window.get());
        layout->addWidget(m_pane);
        m_window->show();
        ASSERT_TRUE(waitExposed(*m_window));
        stillScreen(m_window->frameGeometry()); // laid out and drawn
    }

    // What the file holds now.
    GlobalLibrary stored() { return test::awaitTask(GlobalLibraryStore(m_path).load()); }

    // A screenshot that cannot be saved fails the test without ending it, so the steps after it
    // still run.
    void shot(QWidget& widget, const char* name) {
        const QString path = test::artifactsDir() + QStringLiteral("/library-") + QString::fromLatin1(name) + QStringLiteral(".png");
        EXPECT_TRUE(screenshotTo(widget, path)) << name;
    }

    // A hand's drag from `from` to `to` (see dragByHand).
    void drag(QPoint from, QPoint to, const DragEnd& end = {}) {
        EXPECT_TRUE(dragByHand(m_input.client(), from, to, end, 16)) << "the drag went as the hand moved";
    }

    // Sends each key as a chord of its own, one after the other; keys to be held together, such as
    // Ctrl+W, go into a single chord call instead.
    void typeWord(const std::vector<xcb_keycode_t>& keys) {
        for (const xcb_keycode_t key : keys) {
            m_input.chord({key});
        }
    }

    // The result of the wait is dropped on purpose: the pointer keeps what the last poll saw, so
    // it is null when no modal widget came up in time. Callers have to check it before using the
    // dialog.
    QWidget* dialogShown() {
        QWidget* found = nullptr;
        waitUntil([&] {
            found = QApplication::activeModalWidget();
            return found != nullptr && found->isVisible();
        });
        return found;
    }

    QPoint centre(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    // On the screen: a painted part of a row of the actions list.
    QPoint at(int row, LibraryListView::Part part) {
        LibraryListView* list = m_pane->actionList();
        // The part's rectangle is relative to the viewport, so it is the viewport that maps it to
        // the screen. The point holds only until the list scrolls or its rows change, which is why
        // callers ask for it just before they click.
        return list->viewport()->mapToGlobal(list->partRect(row, part).center());
    }
    // Rows are looked up by id each time because grouping, deleting and dragging change which row
    // an action is on.
    int actionRow(int n) { return m_pane->actionModel()->rowOf(id(n)); }
    // The row is negative while the list has no header of that name, so the tests wait for 0 or
    // more to know that a group has appeared.
    int header(const QString& name) { return m_pane->actionModel()->headerRow(name); }
    // Brings the row into sight and the pointer over it.
    void pointAt(int row) {
        LibraryListView* list = m_pane->actionList();
        // Scrolling works in the coordinates of the pane's content, so the row's centre is mapped
        // from the list to that widget. The margin of 80 keeps the row clear of the upper and
        // lower edges.
        m_pane->ensureVisible(0, list->mapTo(m_pane->widget(), list->partRect(row, LibraryListView::Part::body).center()).y(), 0, 80);
        // The visible region leaves out what the scrolling pane clips, so this passes only when
        // the row's centre can really be reached by the pointer.
        ASSERT_TRUE(waitUntil([&] { return list->viewport()->visibleRegion().contains(list->partRect(row, LibraryListView::Part::body).center()); }));
        // A list rebuilt under a resting pointer (after a dialog) hovers nothing until the pointer
        // moves: it comes from beside the row until the row shows it is hovered.
        ASSERT_TRUE(waitUntil([&] {
            // Worked out anew on each attempt, in case the list moved since the last one.
            const QPoint target = at(row, LibraryListView::Part::body);
            // Coming from two pixels below makes the second warp a real movement even when the
            // pointer already rests on the target. Without movement the list would get no event to
            // hover by.
            m_input.warpPointer(target + QPoint(0, 2));
            m_input.warpPointer(target);
            // This shorter wait ends an attempt that had no effect, so that the outer wait can
            // move the pointer again.
            return waitUntil([&] { return list->hoveredRow() == row; }, 2000);
        }));
    }

    QString m_path;
    GlobalLibraryController m_controller;
    // Declared after the controller and so destroyed before it: the pane, a child of this window,
    // goes away while the controller it refers to still exists.
    std::unique_ptr<QWidget> m_window;
    // Owned by the window through Qt's parent link; null until open has built it.
    LibraryPane* m_pane = nullptr;
    LiveInput m_input;
};

} // namespace

TEST_F(LibraryPaneLiveTest, DeleteByTheHoverButtonAndDragActionsAndHeaders) {
    open(GlobalLibrary{{SavedTrigger(id(90), QStringLiteral("メインを開く"), TriggerKind::hotkey(KeyCombo(40, 0x100000 | 0x20000)),
                                     OperationMode::releaseOrClick)},
                       {action(1, QStringLiteral("スクリーンショット"), Action::keystroke(KeyCombo(21, 0x100000 | 0x20000))),
                        action(2, QStringLiteral("挨拶"), Action::text(QStringLiteral("お世話になっております。"))),
                        action(3, QStringLiteral("ドキュメント"),
                               Action::urlOpen(QStringLiteral("https://example.com/a/very/long/path/that/goes/on/and/on/index.html"))),
                        action(4, QStringLiteral("左半分"), Action::windowManagement(WindowOp::leftHalf))},
                       {}});
    shot(*m_window, "flat");

    // Delete by the hover button: it shows only under the pointer.
    LibraryListView* list = m_pane->actionList();
    const int row = actionRow(4);
    ASSERT_GE(row, 0);
    // Checked before the pointer is brought to the row, so that the same check after the hover
    // shows what the pointer changed.
    EXPECT_FALSE(list->showsButtons(row));
    ASSERT_NO_FATAL_FAILURE(pointAt(row));
    EXPECT_TRUE(list->showsButtons(row));
    m_input.click(at(row, LibraryListView::Part::remove));
    ASSERT_TRUE(waitUntil([&] { return stored().savedActions.size() == 3; }));

    // Put two into groups through the store, then drag.
    test::awaitTask(m_controller.setActionGroup(id(1), QStringLiteral("仕事")));
    // Awaiting the controller settles the change in the data, but the list gets its header rows
    // separately, so the next line waits for both of them before any position is taken.
    test::awaitTask(m_controller.setActionGroup(id(2), QStringLiteral("定型文")));
    ASSERT_TRUE(waitUntil([&] { return header(QStringLiteral("仕事")) >= 0 && header(QStringLiteral("定型文")) >= 0; }));
    shot(*m_window, "grouped");

    ASSERT_GE(header(QStringLiteral("仕事")), 0);
    // The header lights up under the drag before the button goes up; the screenshot shows it.
    const QRect url = list->partRect(actionRow(3), LibraryListView::Part::body);
    const QRect work = list->partRect(header(QStringLiteral("仕事")), LibraryListView::Part::body);
    // Both ends are fixed screen points taken before the drag starts. The check for a target of 0
    // or more is needed because a missing header and a missing target are both negative and could
    // otherwise compare equal.
    drag(list->viewport()->mapToGlobal(QPoint(url.left() + 60, url.center().y())),
         list->viewport()->mapToGlobal(QPoint(work.left() + 40, work.center().y() + 3)),
         {[&] { return list->targetedRow() >= 0 && list->targetedRow() == header(QStringLiteral("仕事")); },
          [&] {
              const QString path = test::artifactsDir() + QStringLiteral("/library-drop-highlight.png");
              // Grabs the window's area from the screen itself, in the middle of the drag, instead
              // of going through shot.
              QGuiApplication::primaryScreen()
                  ->grabWindow(0, m_window->x(), m_window->y(), m_window->width(), m_window->height())
                  .save(path);
          }});
    ASSERT_TRUE(waitUntil([&] {
        const auto lib = stored();
        // Action 4 is gone, so actions 1, 2 and 3 are at indexes 0, 1 and 2, and index 2 is the
        // dragged one. The size check comes first and guards the indexing.
        return lib.savedActions.size() == 3 && lib.savedActions[2].group() == QStringLiteral("仕事");
    }));

    // Drag the second group's header onto the first: it goes before it.
    stillScreen(m_window->frameGeometry()); // the list redrawn after the drop
    // The drop moved action 3 under a header and shifted rows, so the rectangles taken for the
    // first drag no longer apply.
    const QRect phrases = list->partRect(header(QStringLiteral("定型文")), LibraryListView::Part::body);
    const QRect first = list->partRect(header(QStringLiteral("仕事")), LibraryListView::Part::body);
    drag(list->viewport()->mapToGlobal(QPoint(phrases.left() + 10, phrases.center().y() + 3)),
         list->viewport()->mapToGlobal(QPoint(first.left() + 60, first.center().y() + 3)));
    ASSERT_TRUE(waitUntil([&] {
        // The library began with an empty group order. Dropping one header on the other must store
        // both names, with the dragged group in front.
        return stored().actionGroupOrder == std::vector<QString>{QStringLiteral("定型文"), QStringLiteral("仕事")};
    }));
}

TEST_F(LibraryPaneLiveTest, RenameAndDissolveGroupsThroughTheirDialogs) {
    open(GlobalLibrary{{},
                       {action(1, QStringLiteral("A"), Action::text(QStringLiteral("a")), QStringLiteral("Work")),
                        action(2, QStringLiteral("B"), Action::text(QStringLiteral("b")), QStringLiteral("Work")),
                        action(3, QStringLiteral("C"), Action::text(QStringLiteral("c")))},
                       {}});
    ASSERT_NO_FATAL_FAILURE(pointAt(header(QStringLiteral("Work"))));
    m_input.click(at(header(QStringLiteral("Work")), LibraryListView::Part::title));
    QWidget* rename = dialogShown();
    ASSERT_TRUE(rename);
    shot(*rename, "rename-dialog");
    auto* renameField = rename->findChild<QLineEdit*>();
    ASSERT_TRUE(renameField);
    // With the old name selected, the first typed letter replaces it; otherwise the letters would
    // be added to "Work" and the result would not be "home".
    ASSERT_TRUE(selectAllOnceFocused(m_input, *renameField));
    typeWord({xH, xO, xM, xE});
    m_input.chord({xReturn});
    ASSERT_TRUE(waitUntil([&] { return stored().savedActions[0].group() == QStringLiteral("home"); }));

    // The file can hold the new name before the list shows it, and the row lookup below goes by
    // the name in the list.
    ASSERT_TRUE(waitUntil([&] { return header(QStringLiteral("home")) >= 0; }));
    ASSERT_NO_FATAL_FAILURE(pointAt(header(QStringLiteral("home"))));
    m_input.click(at(header(QStringLiteral("home")), LibraryListView::Part::dissolve));
    QWidget* confirm = dialogShown();
    ASSERT_TRUE(qobject_cast<QMessageBox*>(confirm));
    shot(*confirm, "dissolve-dialog");
    m_input.click(buttonTitled(confirm, QStringLiteral("解散する")));
    ASSERT_TRUE(waitUntil([&] {
        // One load serves both checks, so they describe the same state of the file. Both former
        // members must have lost the group, while the actions themselves stay.
        const auto lib = stored();
        return !lib.savedActions[0].group() && !lib.savedActions[1].group();
    }));
}

TEST_F(LibraryPaneLiveTest, SaveAKeystrokeActionIntoANewGroup) {
    open(GlobalLibrary{{}, {action(1, QStringLiteral("既存"), Action::text(QStringLiteral("x")))}, {}});
    m_input.click(m_pane->actionSection()->addRow());
    // The cast gives null for any other kind of dialog, so the assertion also proves that the
    // right sheet opened.
    auto* editor = qobject_cast<SavedActionEditor*>(dialogShown());
    ASSERT_TRUE(editor);
    // The window manager places and activates the sheet after it maps: a click before that lands
    // where the sheet is not yet, and the pane behind it keeps the keys.
    ASSERT_TRUE(waitUntil([&] { return editor->isActiveWindow(); }));
    m_input.click(editor->nameField());
    // Keys go to whatever has the focus, so typing starts only once the name field has it.
    ASSERT_TRUE(waitUntil([&] { return editor->isActiveWindow() && editor->nameField()->hasFocus(); }));
    typeWord({xN, xE, xW});
    m_input.click(editor->keystrokeField());
    ASSERT_TRUE(waitUntil([&] { return editor->keystrokeField()->session().isRecording(); }));
    // The recorder must turn this key down and go on recording, so that the Ctrl+W sent next is
    // still taken as the keystroke.
    m_input.chord({xA});
    EXPECT_TRUE(editor->keystrokeField()->session().isRecording()) << "a plain A is refused";
    m_input.chord({xControl, xW});
    ASSERT_TRUE(waitUntil([&] { return !editor->keystrokeField()->session().isRecording(); }));
    EXPECT_TRUE(editor->isVisible()) << "Ctrl+W did not close the sheet";
    m_input.click(editor->groupField());
    ASSERT_TRUE(waitUntil([&] { return editor->groupField()->hasFocus(); }));
    typeWord({xT, xO, xO, xK});
    shot(*editor, "action-editor");
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    m_input.click(editor->saveButton());
    ASSERT_TRUE(waitUntil([&] { return stored().savedActions.size() == 2; }));
    // The existing action keeps index 0 and the new one is appended at index 1.
    const SavedAction saved = stored().savedActions[1];
    EXPECT_EQ(saved.name(), QStringLiteral("new"));
    EXPECT_EQ(saved.group(), QStringLiteral("took"));
    ASSERT_TRUE(saved.value().as<Action::Keystroke>());
    EXPECT_NE(saved.value().as<Action::Keystroke>()->combo.modifiers(), 0u);

}

TEST_F(LibraryPaneLiveTest, TriggerSheetAndNewGroupDialogScreens) {
    open(GlobalLibrary{{}, {action(1, QStringLiteral("A"), Action::text(QStringLiteral("a")))}, {}});
    m_input.click(m_pane->triggerSection()->addRow());
    auto* trigger = qobject_cast<SavedTriggerEditor*>(dialogShown());
    ASSERT_TRUE(trigger);
    ASSERT_TRUE(waitUntil([&] { return trigger->isActiveWindow(); })); // placed and given the keys first
    // Record Ctrl+Alt+M with the keyboard, name it and save it.
    m_input.click(trigger->nameField());
    ASSERT_TRUE(waitUntil([&] { return trigger->isActiveWindow() && trigger->nameField()->hasFocus(); }));
    typeWord({xM, xE, xN, xU});
    m_input.click(trigger->recorder()->face());
    ASSERT_TRUE(waitUntil([&] { return trigger->recorder()->session().isRecording(); }));
    m_input.chord({xControl, xAlt, xM});
    ASSERT_TRUE(waitUntil([&] { return trigger->state().kind.has_value(); }));
    shot(*trigger, "trigger-editor");
    ASSERT_TRUE(trigger->saveButton()->isEnabled());
    m_input.click(trigger->saveButton());
    ASSERT_TRUE(waitUntil([&] { return stored().savedTriggers.size() == 1; }));
    const SavedTrigger saved = stored().savedTriggers[0];
    EXPECT_EQ(saved.name(), QStringLiteral("menu"));
    ASSERT_TRUE(saved.kind().hotkeyCombo());
    // The stored key code uses a different numbering from the X keycodes above: the key pressed as
    // 58 is kept as 46.
    EXPECT_EQ(saved.kind().hotkeyCombo()->keyCode(), 46) << "M";
    // The test never touches the mode in the sheet, so this is the value a new trigger starts
    // with.
    EXPECT_EQ(saved.operationMode(), OperationMode::releaseOrClick);

    ASSERT_NO_FATAL_FAILURE(pointAt(actionRow(1)));
    m_input.click(at(actionRow(1), LibraryListView::Part::move));
    ASSERT_TRUE(waitUntil([&] { return m_pane->rowMenu() && m_pane->rowMenu()->isVisible(); }));
    QMenu* menu = m_pane->rowMenu();
    shot(*menu, "move-menu");
    // The entry that asks for a new group is taken by its place at the end of the menu, so an
    // entry added after it would break this step.
    QAction* last = menu->actions().last();
    m_input.click(menu->mapToGlobal(menu->actionGeometry(last).center()));
    QWidget* dialog = dialogShown();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] {
        auto* field = dialog->findChild<QLineEdit*>();
        return dialog->isActiveWindow() && field != nullptr && field->hasFocus();
    }));
    typeWord({xN, xE, xW});
    shot(*dialog, "new-group-dialog");
    m_input.click(buttonTitled(dialog, QStringLiteral("作成")));
    ASSERT_TRUE(waitUntil([&] { return stored().savedActions[0].group() == QStringLiteral("new"); }));
}

// The dissolve box takes its warning sign from the desktop's theme as it is made; the sign there is a
// FIFO nobody writes. The box comes up at once, never opening the FIFO (its maker looks at the icon
// folders first), and cancelling it keeps the group.
TEST_F(LibraryPaneLiveTest, TheDissolveBoxComesUpThoughTheThemesWarningSignIsAFifo) {
    QTemporaryDir icons;
    // The theme lists a single folder, 48x48/status, so the sign placed there is the only warning
    // icon it has to offer.
    test::writeFile(icons.filePath(QStringLiteral("hicolor/index.theme")),
                    "[Icon Theme]\nName=Hicolor\nDirectories=48x48/status\n\n[48x48/status]\nSize=48\nType=Threshold\n");
    QDir().mkpath(icons.filePath(QStringLiteral("hicolor/48x48/status")));
    test::UnwrittenFifo sign(icons.filePath(QStringLiteral("hicolor/48x48/status/dialog-warning.png")));
    const QStringList formerPaths = QIcon::themeSearchPaths();
    const QString formerTheme = QIcon::themeName();
    // The icon theme belongs to the whole application and would carry over into later tests. The
    // guard also runs when an assertion leaves the test early, and, being declared last, before
    // the FIFO and the temporary folder are removed.
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(formerPaths);
        QIcon::setThemeName(formerTheme);
    });
    // Set before the pane is opened, so the box made later looks for its sign in this folder.
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    open(GlobalLibrary{{}, {action(1, QStringLiteral("A"), Action::text(QStringLiteral("a")), QStringLiteral("Work"))}, {}});
    ASSERT_NO_FATAL_FAILURE(pointAt(header(QStringLiteral("Work"))));
    m_input.click(at(header(QStringLiteral("Work")), LibraryListView::Part::dissolve));
    QWidget* confirm = dialogShown();
    ASSERT_TRUE(qobject_cast<QMessageBox*>(confirm));
    EXPECT_EQ(sign.rescues(), 0) << "the box waited on the FIFO";
    shot(*confirm, "dissolve-dialog-fifo-sign");
    m_input.click(buttonTitled(confirm, QStringLiteral("キャンセル")));
    // Cancelling should change nothing in the file, so there is no stored effect to wait for; the
    // box being gone marks the moment to read it.
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(stored().savedActions[0].group(), QStringLiteral("Work"));
}
