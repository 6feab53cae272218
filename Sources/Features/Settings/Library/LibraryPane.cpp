#include "Features/Settings/Library/LibraryPane.hpp"

#include "Data/Stores/GlobalLibraryController.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/DesignButton.hpp"
#include "DesignSystem/LightPalette.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ActionEditors/KeyRecordingHub.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "Features/Settings/Panes/SettingsWriteErrorBanner.hpp"
#include "Features/Settings/SettingsEnvironment.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarune {

namespace {

constexpr int columnMaxWidth = 720;

// Puts `widgets` into `layout` in that order, unless they are there already.
void arrange(QVBoxLayout* layout, const QList<QWidget*>& widgets) {
    bool same = layout->count() == widgets.size();
    for (int i = 0; same && i < widgets.size(); ++i) {
        same = layout->itemAt(i)->widget() == widgets[i];
    }
    if (same) {
        return;
    }
    while (layout->count() > 0) {
        delete layout->takeAt(0);
    }
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
        widget->show();
    }
}

// Drops the widgets of `map` that are no longer wanted.
template <class Key, class Widget>
void sweep(QHash<Key, Widget*>& map, const QSet<Key>& wanted) {
    for (auto it = map.begin(); it != map.end();) {
        if (!wanted.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

LibraryRowContent triggerContent(const SavedTrigger& trigger) {
    const bool hotkey = trigger.kind().hotkeyCombo() != nullptr;
    return {hotkey ? QStringLiteral("keyboard") : QStringLiteral("cursorarrow.click"), std::nullopt, trigger.name(),
            hotkey ? QStringLiteral("キーボード") : QStringLiteral("マウス"), trigger.kind().displayLabel(), true};
}

LibraryRowContent actionContent(const SavedAction& action) {
    const Action& value = action.value();
    return {LibrarySummary::symbol(value), action.icon(), action.name(), LibrarySummary::typeLabel(value),
            LibrarySummary::valueText(value), LibrarySummary::valueIsMono(value)};
}

} // namespace

LibraryPane::LibraryPane(GlobalLibraryController& controller, KeyRecordingHub* recording, QWidget* parent)
    : LibraryPane(controller, recording, LibraryEditorServices{}, parent) {}

LibraryPane::LibraryPane(const SettingsEnvironment& environment, QWidget* parent)
    : LibraryPane(environment.library, environment.keyRecording,
                  LibraryEditorServices{.devices = environment.devices,
                                        .recipes = environment.recipes,
                                        .wifiNetworks = environment.wifiNetworks,
                                        .iconFiles = environment.iconFiles,
                                        .installedApps = &environment.installedApps,
                                        .appIcons = &environment.appIcons,
                                        .apps = &environment.applications},
                  parent) {}

LibraryPane::LibraryPane(GlobalLibraryController& controller, KeyRecordingHub* recording,
                         LibraryEditorServices services, QWidget* parent)
    : QScrollArea(parent), m_controller(controller),
      m_recording(recording != nullptr ? recording : new KeyRecordingHub(nullptr, nullptr, this)),
      m_editorServices(std::move(services)) {
    m_editorServices.recording = m_recording;
    setObjectName(A11y::settings::libraryRoot);
    setAccessibleName(QStringLiteral("ライブラリ"));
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
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(columnMaxWidth);
    pageLayout->addWidget(m_column, 1, Qt::AlignTop);
    pageLayout->addStretch(0);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(26, 22, 26, 36);
    column->setSpacing(24);
    auto* header = new QVBoxLayout;
    header->setSpacing(3);
    header->addWidget(plainLabel(QStringLiteral("ライブラリ"), 18, 1.0, m_column, QFont::DemiBold));
    header->addWidget(plainLabel(QStringLiteral("よく使う「開き方」と「送る中身」を保存。各メニューからは選ぶだけ"), 12.5,
                                 0.55, m_column));
    column->addLayout(header);

    m_triggers = new LibrarySection(QStringLiteral("開く（メニューを呼び出す）"), QStringLiteral("開き方を保存"), m_column);
    m_actions = new LibrarySection(QStringLiteral("送る（項目が実行する中身）"), QStringLiteral("アクションを保存"), m_column);
    m_triggersEmpty = new LibraryEmptyRow(
        QStringLiteral("まだ保存した開き方はありません。録音してライブラリに貯めると、各メニューから選ぶだけで使えます。"), m_triggers);
    m_actionsEmpty = new LibraryEmptyRow(
        QStringLiteral("まだ保存したアクションはありません。ショートカット / テキスト / URL / アプリ起動などに名前を付けて貯められます。"),
        m_actions);
    column->addWidget(m_triggers);
    column->addWidget(m_actions);
    m_banner = new SettingsWriteErrorBanner(m_column);
    column->addWidget(m_banner);
    column->addStretch(1);
    setWidget(page);

    connect(m_triggers->addRow(), &QAbstractButton::clicked, this, [this] { openTriggerSheet(std::nullopt); });
    connect(m_actions->addRow(), &QAbstractButton::clicked, this, [this] { openActionSheet(std::nullopt); });
    connect(&m_controller, &GlobalLibraryController::libraryChanged, this, &LibraryPane::rebuild);
    connect(&m_controller, &GlobalLibraryController::lastWriteErrorChanged, this, &LibraryPane::showBanner);
    rebuild();
    showBanner();
}

LibraryPane::~LibraryPane() {
    // An open sheet's recorder still talks to the hub, which may be one of this pane's children.
    delete m_sheet;
}

void LibraryPane::showBanner() {
    const auto& error = m_controller.lastWriteError();
    m_banner->setMessage(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
}

LibraryGroupHeader* LibraryPane::groupHeader(const std::optional<QString>& name) const {
    return name ? m_headers.value(nfc(*name)) : m_ungroupedHeader;
}

QList<QWidget*> LibraryPane::actionSectionWidgets() const {
    QList<QWidget*> widgets;
    for (int i = 0; i < m_actions->rows()->count(); ++i) {
        widgets << m_actions->rows()->itemAt(i)->widget();
    }
    return widgets;
}

LibraryRow* LibraryPane::triggerRowFor(const SavedTrigger& trigger) {
    LibraryRow*& row = m_triggerRows[trigger.id()];
    if (!row) {
        row = new LibraryRow(nullptr, m_triggers);
    }
    row->setContent(triggerContent(trigger));
    row->onEdit = [this, trigger] { openTriggerSheet(trigger); };
    row->onDelete = [this, id = trigger.id()] {
        startDetached(&m_controller, m_controller.removeTrigger(id), QStringLiteral("library: remove a trigger"));
    };
    return row;
}

LibraryRow* LibraryPane::actionRowFor(const SavedAction& action, const std::vector<QString>& groups) {
    LibraryRow*& row = m_actionRows[action.id()];
    if (!row) {
        row = new LibraryRow(new ActionGroupMenu, m_actions);
        row->setDragPayload(LibraryDnD::actionPayload(action.id()));
    }
    row->setContent(actionContent(action));
    auto* menu = static_cast<ActionGroupMenu*>(row->accessory());
    menu->setGroups(groups, LibraryGroups::groupKey(action));
    const QUuid id = action.id();
    menu->onPick = [this, id](std::optional<QString> group) { dropAction(id, group); };
    menu->onNew = [this, action] { requestNewGroup(action); };
    row->onEdit = [this, action] { openActionSheet(action); };
    row->onDelete = [this, id] {
        startDetached(&m_controller, m_controller.removeAction(id), QStringLiteral("library: remove an action"));
    };
    return row;
}

LibraryGroupHeader* LibraryPane::headerFor(const std::optional<QString>& name, int count) {
    LibraryGroupHeader*& header = name ? m_headers[nfc(*name)] : m_ungroupedHeader;
    if (!header) {
        header = new LibraryGroupHeader(m_actions);
    }
    header->setGroup(name, count);
    header->onRename = [this, name] { requestRename(name); };
    header->onDissolve = [this, name] { requestDissolve(name); };
    header->onDropAction = [this, name](QUuid id) { dropAction(id, name); };
    header->onReorder = [this, name](QString dragged) {
        if (name) {
            reorderGroup(dragged, *name);
        }
    };
    return header;
}

void LibraryPane::rebuild() {
    const GlobalLibrary& library = m_controller.library();

    m_triggers->setCount(int(library.savedTriggers.size()));
    QList<QWidget*> triggerWidgets;
    QSet<QUuid> triggerIDs;
    for (const SavedTrigger& trigger : library.savedTriggers) {
        triggerWidgets << triggerRowFor(trigger);
        triggerIDs.insert(trigger.id());
    }
    sweep(m_triggerRows, triggerIDs);
    m_triggersEmpty->setVisible(triggerWidgets.isEmpty());
    if (triggerWidgets.isEmpty()) {
        triggerWidgets << m_triggersEmpty;
    }
    arrange(m_triggers->rows(), triggerWidgets);

    m_actions->setCount(int(library.savedActions.size()));
    QList<QWidget*> actionWidgets;
    QSet<QUuid> actionIDs;
    QSet<QString> headerKeys;
    bool ungroupedShown = false;
    const std::vector<QString> groups = LibraryGroups::existingActionGroups(library);
    if (!LibraryGroups::hasActionGroups(library)) {
        for (const SavedAction& action : library.savedActions) {
            actionWidgets << actionRowFor(action, groups);
            actionIDs.insert(action.id());
        }
    } else {
        for (const ActionBucket& bucket : LibraryGroups::actionBuckets(library)) {
            actionWidgets << headerFor(bucket.name, int(bucket.items.size()));
            if (bucket.name) {
                headerKeys.insert(nfc(*bucket.name));
            } else {
                ungroupedShown = true;
            }
            for (const SavedAction& action : bucket.items) {
                actionWidgets << actionRowFor(action, groups);
                actionIDs.insert(action.id());
            }
        }
    }
    sweep(m_actionRows, actionIDs);
    sweep(m_headers, headerKeys);
    if (!ungroupedShown && m_ungroupedHeader) {
        m_ungroupedHeader->hide();
        m_ungroupedHeader->deleteLater();
        m_ungroupedHeader = nullptr;
    }
    m_actionsEmpty->setVisible(actionWidgets.isEmpty());
    if (actionWidgets.isEmpty()) {
        actionWidgets << m_actionsEmpty;
    }
    arrange(m_actions->rows(), actionWidgets);
}

// MARK: - Changes

void LibraryPane::dropAction(const QUuid& id, const std::optional<QString>& group) {
    startDetached(&m_controller, m_controller.setActionGroup(id, group), QStringLiteral("library: move an action"));
}

void LibraryPane::reorderGroup(const QString& dragged, const QString& target) {
    if (auto order = LibraryGroups::reorderedGroups(m_controller.library().actionGroupOrder, dragged, target)) {
        startDetached(&m_controller, m_controller.setActionGroupOrder(std::move(*order)),
                      QStringLiteral("library: reorder groups"));
    }
}

// MARK: - Sheets

void LibraryPane::showSheet(EditorScaffold* sheet, const QString& key) {
    // A new key replaces the sheet that is open.
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheet->deleteLater();
    }
    m_sheet = sheet;
    m_sheetKey = key;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet == sheet) {
            m_sheetKey.clear();
        }
    });
    sheet->open();
}

void LibraryPane::closeSheet() {
    if (m_sheet) {
        m_sheet->accept();
    }
}

void LibraryPane::openTriggerSheet(const std::optional<SavedTrigger>& trigger) {
    const QString key = tessarune::sheetKey(trigger ? std::optional(trigger->id()) : std::nullopt);
    if (m_sheet && m_sheetKey == key) {
        return;
    }
    auto* editor = new SavedTriggerEditor(trigger, *m_recording, this);
    editor->onSave = [this](SavedTrigger saved) {
        startDetached(&m_controller, m_controller.addTrigger(std::move(saved)), QStringLiteral("library: save a trigger"));
        closeSheet(); // closes before the write begins
    };
    showSheet(editor, key);
}

void LibraryPane::openActionSheet(const std::optional<SavedAction>& action) {
    const QString key = tessarune::sheetKey(action ? std::optional(action->id()) : std::nullopt);
    if (m_sheet && m_sheetKey == key) {
        return;
    }
    auto* editor = new SavedActionEditor(action, LibraryGroups::existingActionGroups(m_controller.library()),
                                         m_editorServices, this);
    editor->onSave = [this](SavedAction saved) {
        startDetached(&m_controller, m_controller.addAction(std::move(saved)), QStringLiteral("library: save an action"));
        closeSheet();
    };
    showSheet(editor, key);
}

// MARK: - Group dialogs

void LibraryPane::openNameDialog(const QString& title, const QString& message, const QString& confirm,
                                 const QString& text, std::function<void(QString)> onConfirm) {
    if (m_groupDialog) {
        m_groupDialog->reject();
    }
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title);
    dialog->setPalette(LightPalette::make());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(plainLabel(title, 14, 1.0, dialog, QFont::DemiBold));
    layout->addWidget(plainLabel(message, 12, 0.7, dialog));
    auto* field = new QLineEdit(text, dialog);
    field->setPlaceholderText(QStringLiteral("グループ名"));
    field->setAccessibleName(QStringLiteral("グループ名"));
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto confirmTyped = [dialog, field, onConfirm = std::move(onConfirm)] {
        const QString typed = field->text();
        dialog->accept(); // closes before the write begins
        onConfirm(typed);
    };
    buttons->addWidget(new SecondaryButton(QStringLiteral("キャンセル"), true, [dialog] { dialog->reject(); }, dialog));
    buttons->addWidget(new PrimaryButton(confirm, true, confirmTyped, dialog));
    connect(field, &QLineEdit::returnPressed, dialog, confirmTyped);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(320);
    m_groupDialog = dialog;
    m_groupField = field;
    dialog->open();
}

void LibraryPane::requestNewGroup(const SavedAction& action) {
    openNameDialog(QStringLiteral("新しいグループ"), QStringLiteral("このアクションを入れる新しいグループ名を入力してください。"),
                   QStringLiteral("作成"), QString(), [this, action](const QString& typed) {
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
    openNameDialog(QStringLiteral("グループ名を変更"), QStringLiteral("同じ名前のグループがあれば、まとめて1つになります。"),
                   QStringLiteral("変更"), *group, [this, group](const QString& typed) {
                       if (const auto rename = LibraryGroupDialogs::rename(group, typed)) {
                           startDetached(&m_controller, m_controller.renameActionGroup(rename->from, rename->to),
                                         QStringLiteral("library: rename a group"));
                       }
                   });
}

void LibraryPane::requestDissolve(const std::optional<QString>& group) {
    if (!group) {
        return;
    }
    if (m_dissolve) {
        m_dissolve->reject();
    }
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("「%1」を解散しますか？").arg(*group));
    box->setText(QStringLiteral("「%1」を解散しますか？").arg(*group));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("中のアクションは消えず、未分類に戻ります。"));
    QPushButton* confirm = box->addButton(QStringLiteral("解散する"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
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
