/*
 * Builds the settings page with one painted list of saved triggers and one of saved actions, and
 * turns what the user does there into writes on the library controller. A list reports a row
 * number by signal; the pane looks it up in that list's model and opens a sheet, menu or dialog,
 * or starts a write. Writes run detached and do not touch the lists: the controller's
 * libraryChanged signal leads to rebuild, which refills both models and restores the selection.
 * Sheet, row menu, name dialog and dissolve box are kept in members, and opening another closes
 * the one before.
 */
#include "Features/Settings/Library/LibraryPane.hpp"

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/DesignButton.hpp"
#include "DesignSystem/LightPalette.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/MessageBoxes.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Library/LibraryListModel.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Features/Settings/Library/SavedTriggerEditor.hpp"
#include "Features/Settings/Shared/SettingsEnvironment.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarune {

namespace {

constexpr int columnMaxWidth = 720;

} // namespace

LibraryPane::LibraryPane(GlobalLibraryController& controller, KeyRecordingHub* recording, QWidget* parent)
    : LibraryPane(controller, recording, ChooserServices{}, parent) {}

LibraryPane::LibraryPane(const SettingsEnvironment& environment, QWidget* parent)
    : LibraryPane(environment.library, environment.choosers.recording, environment.editorChoosers(), parent) {}

// The other two constructors end up here. Without a hub from the caller the pane makes one of its
// own as its child, so m_recording is not null from here on.
LibraryPane::LibraryPane(GlobalLibraryController& controller, KeyRecordingHub* recording,
                         ChooserServices services, QWidget* parent)
    : QScrollArea(parent), m_controller(controller),
      m_recording(recording != nullptr ? recording : new KeyRecordingHub(nullptr, nullptr, this)),
      m_editorServices(std::move(services)) {
    // Replaces whatever hub came with the services, so that the action editor, which gets these
    // services, and the trigger editor, which gets m_recording, share one hub.
    m_editorServices.recording = m_recording;
    setObjectName(A11y::settings::libraryRoot);
    setAccessibleName(L("ライブラリ"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = LightPalette::make();
    palette.setColor(QPalette::Window, LurelColors::darkElevated);
    setPalette(palette);

    auto* page = new QWidget(this);
    page->setAutoFillBackground(true);
    page->setPalette(palette);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(Insets::none);
    pageLayout->setSpacing(Gap::none);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(columnMaxWidth);
    // In a window 900 wide the column stops at 720 and the stretch after it takes the other 180.
    // The top alignment keeps a short page from being spread over the full height.
    pageLayout->addWidget(m_column, 1, Qt::AlignTop);
    pageLayout->addStretch(0);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(Insets::libraryPane);
    column->setSpacing(Gap::page);
    auto* header = new QVBoxLayout;
    header->setSpacing(Gap::tight);
    header->addWidget(plainLabel(L("ライブラリ"), TextSize::sheetTitle, 1.0, m_column, QFont::DemiBold));
    header->addWidget(plainLabel(L("よく使う「開き方」と「送る中身」を保存。各メニューからは選ぶだけ"), TextSize::rowTitle,
                                 0.55, m_column));
    column->addLayout(header);

    m_triggers = new LibrarySection(L("開く（メニューを呼び出す）"), L("開き方を保存"), m_column);
    m_actions = new LibrarySection(L("送る（項目が実行する中身）"), L("アクションを保存"), m_column);
    m_triggersEmpty = new LibraryEmptyRow(
        L("まだ保存した開き方はありません。録音してライブラリに貯めると、各メニューから選ぶだけで使えます。"), m_triggers);
    m_actionsEmpty = new LibraryEmptyRow(
        L("まだ保存したアクションはありません。ショートカット / テキスト / URL / アプリ起動などに名前を付けて貯められます。"),
        m_actions);
    const SVGIconStore iconFiles;
    // Must exist before makeList runs, because the lists are given a reference to it. The lambda
    // holds its own copy of the icon store, which outlives this constructor.
    m_icons = std::make_unique<LurelIconRenderer>([iconFiles](const LurelIcon& icon) { return iconFiles.url(icon); },
                                                  m_editorServices.apps);
    m_triggerModel = new LibraryListModel(LibraryListModel::Section::triggers, m_editorServices.apps, this);
    m_actionModel = new LibraryListModel(LibraryListModel::Section::actions, m_editorServices.apps, this);
    m_triggerList = makeList(m_triggerModel, m_triggers, L("保存した開き方"));
    m_actionList = makeList(m_actionModel, m_actions, L("保存したアクション"));
    // Each section holds both its list and its empty row from the start; rebuild shows one and
    // hides the other.
    m_triggers->rows()->addWidget(m_triggersEmpty);
    m_actions->rows()->addWidget(m_actionsEmpty);
    // The lists paint their icons themselves, so an icon file that finishes loading appears when
    // the viewports are repainted. The handler uses both lists and is therefore set after they are
    // made.
    m_icons->setFileLoadedHandler([this] {
        m_triggerList->viewport()->update();
        m_actionList->viewport()->update();
    });
    column->addWidget(m_triggers);
    column->addWidget(m_actions);
    m_banner = new SettingsWriteErrorBanner(m_column, SettingsWriteErrorBanner::Look::library);
    column->addWidget(m_banner);
    column->addStretch(1);
    setWidget(page);

    connect(m_triggers->addRow(), &QAbstractButton::clicked, this, [this] { openTriggerSheet(std::nullopt); });
    connect(m_actions->addRow(), &QAbstractButton::clicked, this, [this] { openActionSheet(std::nullopt); });
    connect(&m_controller, &GlobalLibraryController::libraryChanged, this, &LibraryPane::rebuild);
    connect(&m_controller, &GlobalLibraryController::lastWriteErrorChanged, this, &LibraryPane::showBanner);
    // The two signals above tell of later changes, so the first contents and an error that already
    // exists have to be fetched here.
    rebuild();
    showBanner();
}

// Qt would delete the child objects later, in the base class destructor, and the hub could then go
// before the sheet.
LibraryPane::~LibraryPane() {
    // An open sheet's recorder still talks to the hub, which may be one of this pane's children.
    delete m_sheet;
}

void LibraryPane::showBanner() {
    const auto& error = m_controller.lastWriteError();
    m_banner->setMessage(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
}

// The list belongs to its section, and its signals are connected with the list itself captured, so
// that one set of handlers serves both lists and looks rows up in the right model.
LibraryListView* LibraryPane::makeList(LibraryListModel* model, LibrarySection* section, const QString& name) {
    auto* list = new LibraryListView(model, *m_icons, section);
    list->setAccessibleName(name);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, LurelColors::darkElevated);
    list->setPalette(palette);
    section->rows()->addWidget(list);
    connect(list, &LibraryListView::rowActivated, this, [this, list](int row) { activateRow(list, row); });
    connect(list, &LibraryListView::deleteRequested, this, [this, list](int row) { deleteRow(list, row); });
    connect(list, &LibraryListView::partClicked, this,
            [this, list](int row, LibraryListView::Part part) { clickPart(list, row, part); });
    connect(list, &LibraryListView::menuRequested, this,
            [this, list](int row, QPoint at) { openRowMenu(list, row, at); });
    connect(list, &LibraryListView::textDropped, this, [this, model](int row, const QString& text) {
        const std::optional<QString> group = model->entry(row).group;
        // A row without a group makes parse ignore a dragged group. A dragged action is still
        // accepted there and is passed on with no group, which takes it out of the one it had.
        const LibraryDnD::Drop drop = LibraryDnD::parse(text, !group);
        if (drop.kind == LibraryDnD::Drop::Kind::action) {
            dropAction(drop.action, group);
        } else if (drop.kind == LibraryDnD::Drop::Kind::group && group) {
            reorderGroup(drop.group, *group);
        }
    });
    connect(list, &LibraryListView::visibleRectWanted, this, [this, list](QRect rect) {
        const QRect inPage(list->viewport()->mapTo(widget(), rect.topLeft()), rect.size());
        // ensureVisible works on a point with margins, so the margin is half the height plus 8. A
        // row 40 high gets 28 on either side of its centre: 20 to reach its edge and 8 of air.
        ensureVisible(inPage.center().x(), inPage.center().y(), 0, inPage.height() / 2 + 8);
    });
    return list;
}

void LibraryPane::rebuild() {
    const GlobalLibrary& library = m_controller.library();
    m_triggers->setCount(int(library.savedTriggers.size()));
    m_actions->setCount(int(library.savedActions.size()));
    // The selection follows its entry through changes that move it (another group, a reordering).
    const auto remember = [](LibraryListView* list) {
        const int row = list->currentRow();
        // A copy, because the entry has to survive the refilling of the models below.
        return row >= 0 ? std::optional(list->libraryModel()->entry(row)) : std::nullopt;
    };
    const auto restore = [](LibraryListView* list, const std::optional<LibraryListEntry>& was) {
        if (!was) {
            return;
        }
        const LibraryListModel& model = *list->libraryModel();
        // A header is found again by its group name and any other row by its id. When the entry is
        // gone, or its group has a new name, the row is negative and the selection stays as the
        // model left it.
        const int row = was->kind == LibraryListEntry::Kind::header ? model.headerRow(was->group) : model.rowOf(was->id);
        if (row >= 0 && row != list->currentRow()) {
            list->setCurrentRow(row);
        }
    };
    // Both selections have to be read before either setLibrary call, which may renumber the rows.
    const auto trigger = remember(m_triggerList);
    const auto action = remember(m_actionList);
    // One snapshot feeds both models, so the two lists show the same state of the library.
    const GlobalLibraryController::LibrarySnapshot snapshot = m_controller.librarySnapshot();
    m_triggerModel->setLibrary(snapshot);
    m_actionModel->setLibrary(snapshot);
    restore(m_triggerList, trigger);
    restore(m_actionList, action);
    const auto show = [](LibraryListView* list, LibraryEmptyRow* empty, LibrarySection* section) {
        const bool none = list->libraryModel()->rowCount() == 0;
        // A list emptied by the keys hands them to its add row before it hides, where readers hear
        // why with it.
        section->addRow()->setAccessibleDescription(none ? empty->text() : QString());
        // The focus moves only when this list holds it, so a list that empties while the user
        // works elsewhere does not pull the focus away.
        if (none && list->hasFocus()) {
            section->addRow()->setFocus(Qt::OtherFocusReason);
        }
        list->setVisible(!none);
        empty->setVisible(none);
    };
    show(m_triggerList, m_triggersEmpty, m_triggers);
    show(m_actionList, m_actionsEmpty, m_actions);
}

// MARK: - Rows

// A sighted user sees the entry come or go in its list; a reader hears it once, when it is stored (a
// failed write shows its error instead).
void LibraryPane::changeAndTell(QCoro::Task<bool> change, const QString& what, const QString& told) {
    // The text is captured by value because the write can finish long after this function has
    // returned.
    startDetached(this, std::move(change), what, [this, told](bool stored) {
        if (stored) {
            A11y::announce(this, told);
        }
    });
}

void LibraryPane::activateRow(LibraryListView* list, int row) {
    const LibraryListModel& model = *list->libraryModel();
    // The model returns null when the row is not of the kind asked for, so a row that is neither
    // trigger nor action is a header. For the ungrouped header requestRename then does nothing.
    if (const SavedTrigger* trigger = model.trigger(row)) {
        openTriggerSheet(*trigger);
    } else if (const SavedAction* action = model.action(row)) {
        openActionSheet(*action);
    } else {
        requestRename(model.entry(row).group);
    }
}

void LibraryPane::deleteRow(LibraryListView* list, int row) {
    const LibraryListEntry& entry = list->libraryModel()->entry(row);
    // As the rows' delete buttons: an entry goes at once, a group asks first.
    if (const SavedTrigger* trigger = list->libraryModel()->trigger(row)) {
        changeAndTell(m_controller.removeTrigger(entry.id), QStringLiteral("library: remove a trigger"),
                      deletedText(trigger->name()));
    } else if (const SavedAction* action = list->libraryModel()->action(row)) {
        changeAndTell(m_controller.removeAction(entry.id), QStringLiteral("library: remove an action"),
                      deletedText(action->name()));
    } else {
        requestDissolve(entry.group);
    }
}

void LibraryPane::clickPart(LibraryListView* list, int row, LibraryListView::Part part) {
    const std::optional<QString> group = list->libraryModel()->entry(row).group;
    switch (part) {
    case LibraryListView::Part::edit:
        activateRow(list, row);
        break;
    case LibraryListView::Part::remove:
        deleteRow(list, row);
        break;
    case LibraryListView::Part::move:
        // The menu opens at the lower left corner of the move button. The part's rectangle is in
        // viewport coordinates and is mapped to the screen for the popup.
        openMoveMenu(row, list->viewport()->mapToGlobal(list->partRect(row, part).bottomLeft()));
        break;
    case LibraryListView::Part::title:
        requestRename(group);
        break;
    case LibraryListView::Part::dissolve:
        requestDissolve(group);
        break;
    default:
        break;
    }
}

void LibraryPane::showMenu(QMenu* menu, const QPoint& globalPos) {
    if (m_rowMenu) {
        m_rowMenu->close();
    }
    // With this attribute, closing a menu also deletes it, including the earlier one closed above.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_rowMenu = menu;
    // popup returns at once, unlike exec, so the library can change while the menu is open. The
    // callers therefore give their entries copies of what they need.
    menu->popup(globalPos);
}

void LibraryPane::openMoveMenu(int row, const QPoint& globalPos) {
    // The row counts in the action list, the one whose rows can change group. A header row gives
    // null here and opens no menu.
    const SavedAction* saved = m_actionModel->action(row);
    if (!saved) {
        return;
    }
    auto* menu = new QMenu(L("グループへ移動"), this);
    // Copied out of the model, since a rebuild while the menu is open could leave the pointer
    // dangling.
    const SavedAction action = *saved;
    fillMoveToGroupMenu(
        menu, m_actionModel->groups(), LibraryGroups::groupKey(action),
        [this, id = action.id()](std::optional<QString> group) { dropAction(id, group); },
        [this, action] { requestNewGroup(action); });
    showMenu(menu, globalPos);
}

void LibraryPane::openRowMenu(LibraryListView* list, int row, const QPoint& globalPos) {
    // A copy for the same reason: the menu entries below are chosen after this function has
    // returned.
    const LibraryListEntry entry = list->libraryModel()->entry(row);
    auto* menu = new QMenu(this);
    if (entry.kind == LibraryListEntry::Kind::header) {
        if (!entry.group) {
            // The menu has not reached showMenu yet, so nothing else would delete it before the
            // pane itself goes.
            delete menu; // the ungrouped header has nothing to do
            return;
        }
        menu->setTitle(*entry.group);
        menu->addAction(symbolMenuIcon(QStringLiteral("pencil")), L("グループ名を変更"), this,
                        [this, group = entry.group] { requestRename(group); });
        // The keyboard's way to reorder groups, as dragging a header does.
        QAction* earlier = menu->addAction(symbolMenuIcon(QStringLiteral("arrow.up")), L("上へ移動"), this,
                                           [this, row] { moveGroup(row, -1); });
        QAction* later = menu->addAction(symbolMenuIcon(QStringLiteral("arrow.down")), L("下へ移動"), this,
                                         [this, row] { moveGroup(row, +1); });
        // Counts the named headers and finds this one's place among them, leaving out the
        // ungrouped header, which does not move.
        int named = 0;
        int index = -1;
        for (int r = 0; r < m_actionModel->rowCount(); ++r) {
            const LibraryListEntry& e = m_actionModel->entry(r);
            if (e.kind == LibraryListEntry::Kind::header && e.group) {
                if (r == row) {
                    index = named;
                }
                ++named;
            }
        }
        // With three named groups the first has index 0 and cannot go up, the middle one can go
        // both ways, and the last has index 2, where 2 + 1 < 3 fails, and cannot go down.
        earlier->setEnabled(index > 0);
        later->setEnabled(index >= 0 && index + 1 < named);
        menu->addSeparator();
        menu->addAction(symbolMenuIcon(QStringLiteral("delete.left")), L("グループを解散"), this,
                        [this, group = entry.group] { requestDissolve(group); });
    } else {
        const LibraryListModel& model = *list->libraryModel();
        // Headers were handled above, so a row that is not a trigger is an action and the second
        // pointer is not null.
        menu->setTitle(model.trigger(row) ? model.trigger(row)->name() : model.action(row)->name());
        menu->addAction(symbolMenuIcon(QStringLiteral("pencil")), L("編集"), this,
                        [this, list, id = entry.id] {
                            // The row is looked up again by id when the entry is chosen, because
                            // rows may have moved since the menu opened. If the entry has gone,
                            // nothing happens.
                            if (const int at = list->libraryModel()->rowOf(id); at >= 0) {
                                activateRow(list, at);
                            }
                        });
        // Null for a trigger row, which therefore gets no submenu for groups.
        if (const SavedAction* saved = model.action(row)) {
            QMenu* move = menu->addMenu(symbolMenuIcon(QStringLiteral("folder")), L("グループへ移動"));
            const SavedAction action = *saved;
            fillMoveToGroupMenu(
                move, m_actionModel->groups(), LibraryGroups::groupKey(action),
                [this, id = action.id()](std::optional<QString> group) { dropAction(id, group); },
                [this, action] { requestNewGroup(action); });
        }
        menu->addSeparator();
        menu->addAction(symbolMenuIcon(QStringLiteral("delete.left")), L("削除"), this, [this, list, entry] {
            const int at = list->libraryModel()->rowOf(entry.id);
            if (at >= 0) {
                deleteRow(list, at);
            }
        });
    }
    showMenu(menu, globalPos);
}

// Moves a named group one place among the headers shown: step -1 is up and +1 is down. It finds
// the neighbour in the list and leaves the change of the stored order to reorderGroup.
void LibraryPane::moveGroup(int headerRow, int step) {
    // The named headers in the order shown.
    std::vector<QString> shown;
    int index = -1;
    for (int r = 0; r < m_actionModel->rowCount(); ++r) {
        const LibraryListEntry& e = m_actionModel->entry(r);
        if (e.kind == LibraryListEntry::Kind::header && e.group) {
            if (r == headerRow) {
                index = int(shown.size());
            }
            shown.push_back(*e.group);
        }
    }
    const int other = index + step;
    // The index needs its own test: if the row is not a named header it stays -1, and a step of +1
    // would then give 0, which looks like a valid neighbour.
    if (index < 0 || other < 0 || other >= int(shown.size())) {
        return;
    }
    // Moving down is the next group moving before this one.
    if (step < 0) {
        reorderGroup(shown[size_t(index)], shown[size_t(other)]);
    } else {
        reorderGroup(shown[size_t(other)], shown[size_t(index)]);
    }
}

// MARK: - Changes

void LibraryPane::dropAction(const QUuid& id, const std::optional<QString>& group) {
    // Drops and the move menus both end here. No group means ungrouped. The list is not changed
    // directly; it follows when the controller reports the new library.
    startDetached(&m_controller, m_controller.setActionGroup(id, group), QStringLiteral("library: move an action"));
}

void LibraryPane::reorderGroup(const QString& dragged, const QString& target) {
    // Works on the stored order, not on the headers shown. When reorderedGroups returns nothing,
    // as for a group dropped on itself, no write is started.
    if (auto order = LibraryGroups::reorderedGroups(m_controller.library().actionGroupOrder, dragged, target)) {
        startDetached(&m_controller, m_controller.setActionGroupOrder(std::move(*order)),
                      QStringLiteral("library: reorder groups"));
    }
}

// MARK: - Sheets

void LibraryPane::showSheet(EditorScaffold* sheet, const QString& key) {
    // A new key replaces the sheet that is open.
    if (m_sheet) {
        // Disconnected before it is closed, so that neither its finished nor its saved signal can
        // still reach this pane while the new sheet takes its place.
        m_sheet->disconnect(this);
        m_sheet->close();
        // Also covers a sheet that refuses to close. Calling deleteLater a second time does no
        // harm in Qt.
        m_sheet->deleteLater();
    }
    m_sheet = sheet;
    m_sheetKey = key;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Clears the key only for the sheet that is current, so a late signal cannot wipe its
        // successor's key. Once the key is cleared, the same entry can be opened again even before
        // Qt has deleted the old sheet.
        if (m_sheet == sheet) {
            m_sheetKey.clear();
        }
    });
    sheet->open();
}

void LibraryPane::closeSheet() {
    if (m_sheet) {
        // Accepting emits finished, and the handler set in showSheet then clears the key.
        m_sheet->accept();
    }
}

void LibraryPane::openTriggerSheet(const std::optional<SavedTrigger>& trigger) {
    const QString key = tessarune::sheetKey(trigger ? std::optional(trigger->id()) : std::nullopt);
    // Asking again for the entry being edited keeps the open editor, with whatever has been typed
    // in it. Another entry has another key and goes on to replace the sheet.
    if (m_sheet && m_sheetKey == key) {
        return;
    }
    auto* editor = new SavedTriggerEditor(trigger, *m_recording, this);
    connect(editor, &SavedTriggerEditor::saved, this, [this](const SavedTrigger& saved) {
        // New and edited triggers take the same path through addTrigger. The announcement uses the
        // name as saved, not the one the editor was opened with.
        changeAndTell(m_controller.addTrigger(saved), QStringLiteral("library: save a trigger"),
                      L("「%1」を保存しました").arg(saved.name()));
        closeSheet(); // closes before the write begins
    });
    showSheet(editor, key);
}

void LibraryPane::openActionSheet(const std::optional<SavedAction>& action) {
    const QString key = tessarune::sheetKey(action ? std::optional(action->id()) : std::nullopt);
    if (m_sheet && m_sheetKey == key) {
        return;
    }
    // The editor receives the group names as they are when it opens; the vector is built for this
    // call and does not follow later changes.
    auto* editor = new SavedActionEditor(action, LibraryGroups::existingActionGroups(m_controller.library()),
                                         m_editorServices, this);
    connect(editor, &SavedActionEditor::saved, this, [this](const SavedAction& saved) {
        changeAndTell(m_controller.addAction(saved), QStringLiteral("library: save an action"),
                      L("「%1」を保存しました").arg(saved.name()));
        closeSheet();
    });
    showSheet(editor, key);
}

// MARK: - Group dialogs

void LibraryPane::openNameDialog(const QString& title, const QString& message, const QString& confirm,
                                 const QString& text, std::function<void(QString)> onConfirm) {
    // Rejecting the earlier dialog drops what was typed there, since onConfirm is called from
    // confirmTyped alone.
    if (m_groupDialog) {
        m_groupDialog->reject();
    }
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title);
    dialog->setPalette(LightPalette::make());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(Insets::dialog);
    layout->setSpacing(Gap::stack);
    layout->addWidget(plainLabel(title, TextSize::columnTitle, 1.0, dialog, QFont::DemiBold));
    layout->addWidget(plainLabel(message, TextSize::field, 0.7, dialog));
    auto* field = new QLineEdit(text, dialog);
    field->setPlaceholderText(L("グループ名"));
    field->setAccessibleName(L("グループ名"));
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Shared by the confirm button and the Return key. The text is read before the dialog closes.
    // Qt deletes a dialog closed this way later, from the event loop, so the captured callback is
    // still there to be called after accept.
    const auto confirmTyped = [dialog, field, onConfirm = std::move(onConfirm)] {
        const QString typed = field->text();
        dialog->accept(); // closes before the write begins
        onConfirm(typed);
    };
    buttons->addWidget(new SecondaryButton(L("キャンセル"), true, [dialog] { dialog->reject(); }, dialog));
    buttons->addWidget(new PrimaryButton(confirm, true, confirmTyped, dialog));
    connect(field, &QLineEdit::returnPressed, dialog, confirmTyped);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(320);
    m_groupDialog = dialog;
    m_groupField = field;
    dialog->open();
}

void LibraryPane::requestNewGroup(const SavedAction& action) {
    openNameDialog(L("新しいグループ"), L("このアクションを入れる新しいグループ名を入力してください。"),
                   L("作成"), QString(), [this, action](const QString& typed) {
                       // When create returns nothing for the typed name, no write starts. There is
                       // no separate step to make the group: it appears in the list because the
                       // action now carries its name.
                       if (const auto move = LibraryGroupDialogs::create(action, typed)) {
                           startDetached(&m_controller, m_controller.setActionGroup(move->action, move->group),
                                         QStringLiteral("library: new group"));
                       }
                   });
}

void LibraryPane::requestRename(const std::optional<QString>& group) {
    if (!group) {
        return; // the ungrouped bucket has no name to change
    }
    // The field starts with the current name. The callback keeps the group as it was when the
    // dialog opened, and rename decides from the old and the typed name whether there is anything
    // to write.
    openNameDialog(L("グループ名を変更"), L("同じ名前のグループがあれば、まとめて1つになります。"),
                   L("変更"), *group, [this, group](const QString& typed) {
                       if (const auto rename = LibraryGroupDialogs::rename(group, typed)) {
                           startDetached(&m_controller, m_controller.renameActionGroup(rename->from, rename->to),
                                         QStringLiteral("library: rename a group"));
                       }
                   });
}

void LibraryPane::requestDissolve(const std::optional<QString>& group) {
    // The ungrouped bucket is no group, so it cannot be dissolved.
    if (!group) {
        return;
    }
    // Closes an earlier question without its confirm button being clicked, so the group it asked
    // about stays.
    if (m_dissolve) {
        m_dissolve->reject();
    }
    auto* box = MessageBoxes::make(QMessageBox::Warning, L("「%1」を解散しますか？").arg(*group),
                                   L("「%1」を解散しますか？").arg(*group), L("中のアクションは消えず、未分類に戻ります。"),
                                   this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* confirm = box->addButton(L("解散する"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(L("キャンセル"), QMessageBox::RejectRole);
    // Return and Escape both lead to cancel, so dissolving a group takes a deliberate choice of
    // the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box does not block, so the answer comes through this signal. The name is captured by
    // value, because the header it came from may be gone by then.
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm, name = *group](QAbstractButton* clicked) {
        if (clicked == confirm) {
            // The name exactly as the header holds it.
            startDetached(&m_controller, m_controller.dissolveActionGroup(name), QStringLiteral("library: dissolve a group"));
        }
    });
    m_dissolve = box;
    box->open();
}

} // namespace tessarune
