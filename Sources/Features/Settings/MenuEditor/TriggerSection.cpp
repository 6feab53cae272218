#include "Features/Settings/MenuEditor/TriggerSection.hpp"

#include "Data/Models/SavedTrigger.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusChain.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Features/Settings/MenuEditor/TriggerNamingSheet.hpp"
#include "Features/Settings/MenuEditor/TriggerRow.hpp"
#include "Features/Settings/MenuEditor/TriggerSectionModel.hpp"
#include "Utilities/Localization.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarune {

TriggerSection::TriggerSection(MenusController& menus, GlobalLibraryController& library, QUuid menuID,
                               KeyRecordingHub& recording, QWidget* parent)
    : QWidget(parent)
    , m_model(new TriggerSectionModel(menus, library, menuID, this))
    , m_recording(recording) {
    setObjectName(A11y::settings::triggerSection);
    setAccessibleName(L("開き方", "trigger section: title"));
    // As tall as its texts need at its width: a narrow column wraps the explanation onto more lines.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Insets::section);
    stack->setSpacing(Gap::stack);

    auto* header = new QHBoxLayout;
    header->setSpacing(Gap::control);
    QLabel* title = plainLabel(L("開き方", "trigger section: title"), TextSize::sectionTitle, 1.0, this, QFont::DemiBold);
    title->setWordWrap(false);
    header->addWidget(title, 0, Qt::AlignBaseline);
    m_count = plainLabel(QString(), TextSize::rowSubtitle, 0.4, this);
    m_count->setWordWrap(false);
    m_count->setObjectName(A11y::settings::triggerSection + QStringLiteral(".count"));
    header->addWidget(m_count, 0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addSpacing(8);
    stack->addLayout(header);

    m_explanation = plainLabel(
        L("このメニューを開くトリガー (ショートカット / マウスボタン) を割り当てます。", "trigger section: explanation"), TextSize::caption,
        0.5, this);
    stack->addWidget(m_explanation);

    m_rowLayout = new QVBoxLayout;
    m_rowLayout->setContentsMargins(Insets::none);
    m_rowLayout->setSpacing(Gap::stack);
    stack->addLayout(m_rowLayout);

    // The pill and its list are one control for assistive technology.
    m_addHost = new QWidget(this);
    m_addHost->setObjectName(A11y::settings::triggerAddMenu);
    auto* addRow = new QHBoxLayout(m_addHost);
    addRow->setContentsMargins(Insets::none);
    m_add = new AddPill(L("開き方を追加", "trigger section: add"), m_addHost);
    m_add->setObjectName(A11y::settings::triggerAdd);
    connect(m_add, &QAbstractButton::clicked, m_model, &TriggerSectionModel::openPicker);
    addRow->addWidget(m_add);
    addRow->addStretch(1);
    stack->addWidget(m_addHost);

    // Where the library is not in sight: what was saved to it is said here, and told to readers.
    m_savedNote = plainLabel(QString(), TextSize::hint, 0.6, this);
    m_savedNote->setObjectName(A11y::settings::triggerSection + QStringLiteral(".savedNote"));
    m_savedNote->hide();
    stack->addWidget(m_savedNote);

    m_recorderLayout = new QVBoxLayout;
    m_recorderLayout->setContentsMargins(Insets::none);
    stack->addLayout(m_recorderLayout);
    stack->addStretch(1); // a taller section keeps its content at the top

    connect(m_model, &TriggerSectionModel::triggersChanged, this, &TriggerSection::syncRows);
    connect(m_model, &TriggerSectionModel::stateChanged, this, &TriggerSection::syncState);
    connect(m_model, &TriggerSectionModel::triggerRemoved, this,
            [this](const QString& label) { A11y::announce(this, deletedText(label)); });
    connect(m_model, &TriggerSectionModel::savedToLibrary, this, &TriggerSection::showSaved);
    syncRows();
    syncState();
}

TriggerSection::~TriggerSection() {
    // The list goes first, while what its closing reports to still exists.
    delete m_popover;
}

TriggerRecorderView* TriggerSection::recorder() const { return m_recorder; }

PopoverFrame* TriggerSection::pickerPopover() const { return m_popover; }

TriggerNamingSheet* TriggerSection::namingSheet() const { return m_sheet; }

void TriggerSection::syncRows() {
    const std::vector<Trigger>& triggers = m_model->triggers();
    std::vector<TriggerRow*> rows;
    rows.reserve(triggers.size());
    std::vector<TriggerRow*> made;
    for (const Trigger& trigger : triggers) {
        // A row keeps its identity (and its hover) as long as its trigger stays.
        const auto kept = std::find_if(m_rows.begin(), m_rows.end(),
                                       [&](TriggerRow* row) { return row && row->trigger().id() == trigger.id(); });
        TriggerRow* row = nullptr;
        if (kept != m_rows.end()) {
            row = *kept;
            *kept = nullptr;
            if (!(row->trigger() == trigger)) {
                row->setTrigger(trigger);
            }
        } else {
            row = new TriggerRow(trigger, this);
            made.push_back(row);
            const QUuid id = trigger.id();
            connect(row, &TriggerRow::modePicked, m_model, [this, id](OperationMode mode) { m_model->setMode(id, mode); });
            connect(row, &TriggerRow::deleteRequested, this, [this, row] { removeTrigger(row); });
            connect(row, &TriggerRow::saveRequested, m_model,
                    [this, row] { m_model->requestLibrarySave(row->trigger().kind()); });
        }
        rows.push_back(row);
    }
    const auto shown = [&](const std::optional<QUuid>& id) {
        return std::find_if(rows.begin(), rows.end(), [&](TriggerRow* row) { return id && row->trigger().id() == *id; });
    };
    if (m_keysAfterDeletion && shown(m_keysAfterDeletion->deleted) == rows.end()) {
        // Before the deleted row hides, which would hand its keys to whatever comes next.
        const auto target = shown(m_keysAfterDeletion->to);
        if (target != rows.end()) {
            (*target)->deleteButton()->setFocus(Qt::OtherFocusReason);
        } else if (rows.empty()) {
            m_add->setFocus(Qt::OtherFocusReason);
        }
        m_keysAfterDeletion.reset();
    }
    for (TriggerRow* gone : m_rows) {
        if (gone) {
            // Later: the click that removed it may still be on the stack.
            m_rowLayout->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
    }
    m_rows = std::move(rows);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        TriggerRow* row = m_rows[size_t(i)];
        m_rowLayout->insertWidget(i, row);
        if (std::find(made.begin(), made.end(), row) != made.end()) {
            // A new row's controls are reached where it is drawn, before the add button.
            FocusChain::placeBefore(m_add, row);
        }
        row->show();
    }
    m_count->setText(QString::number(triggers.size()));
    m_explanation->setVisible(triggers.empty() && !m_model->recording());
    // With no row, the add button is where the keys are: readers hear why with it.
    m_add->setAccessibleDescription(triggers.empty() ? m_explanation->text() : QString());
    if (m_savedKind && std::none_of(triggers.begin(), triggers.end(),
                                    [&](const Trigger& trigger) { return trigger.kind() == *m_savedKind; })) {
        m_savedKind.reset();
        m_savedNote->hide();
    }
}

void TriggerSection::removeTrigger(TriggerRow* row) {
    const auto at = std::find(m_rows.begin(), m_rows.end(), row);
    if (at == m_rows.end()) {
        return;
    }
    const QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && row->isAncestorOf(focused)) {
        const int neighbour = neighbourOfDeleted(int(at - m_rows.begin()), int(m_rows.size()));
        m_keysAfterDeletion = KeysAfterDeletion{
            row->trigger().id(), neighbour >= 0 ? std::optional(m_rows[size_t(neighbour)]->trigger().id()) : std::nullopt};
    }
    m_model->remove(row->trigger().id());
}

void TriggerSection::showSaved(const QString& name, const TriggerKind& kind) {
    m_savedKind = kind;
    const QString told = savedText(name);
    m_savedNote->setText(told);
    m_savedNote->show();
    A11y::announce(this, told);
}

void TriggerSection::syncState() {
    syncRecorder();
    syncPicker();
    syncSheet();
    m_explanation->setVisible(m_model->triggers().empty() && !m_model->recording());
}

void TriggerSection::syncRecorder() {
    const bool recording = m_model->recording();
    if (recording && !m_recorder) {
        m_addHost->setVisible(false);
        // At rest: the person starts capturing with the recorder's own face, which has the keyboard
        // in place of the add button it stands for (once the add list, if open, has closed).
        m_recorder = new TriggerRecorderView(m_recording, this);
        connect(m_recorder, &TriggerRecorderView::recorded, m_model, &TriggerSectionModel::recorded);
        m_recorderLayout->addWidget(m_recorder);
        FocusChain::placeAfter(m_add, m_recorder);
        m_recorder->show(); // at once, not on the next turn of the event loop
        m_recorder->face()->setFocus(Qt::OtherFocusReason);
    } else if (!recording && m_recorder) {
        // The window's focus, not the application's: the window is inactive while the recorder
        // holds the keyboard grab.
        const QWidget* focused = window()->focusWidget();
        const bool hadFocus = focused != nullptr && (focused == m_recorder || m_recorder->isAncestorOf(focused));
        // The add button shows first, so that the keyboard stays in the section, on it.
        m_addHost->setVisible(true);
        if (hadFocus) {
            m_add->setFocus(Qt::OtherFocusReason);
        }
        m_recorder->hide(); // stops any capture and gives the ring's hotkey back
        m_recorder->deleteLater();
        m_recorder = nullptr;
    } else {
        m_addHost->setVisible(!recording);
    }
}

void TriggerSection::syncPicker() {
    if (m_model->showingPicker() && !m_popover) {
        // The saved triggers as the library holds them now.
        auto* picker = new TriggerLibraryPicker(
            m_model->library().library().savedTriggers,
            [this](const SavedTrigger& saved) { m_model->pickSaved(saved); }, [this] { m_model->recordNew(); });
        m_popover = new PopoverFrame(picker, TriggerLibraryPicker::panelWidth, 0, m_add);
        m_popover->setObjectName(A11y::settings::triggerAddMenu + QStringLiteral(".popover"));
        connect(m_popover, &PopoverFrame::closed, m_model, &TriggerSectionModel::closePicker);
        m_popover->open();
    } else if (!m_model->showingPicker() && m_popover) {
        m_popover->dismiss();
        m_popover = nullptr;
    }
}

void TriggerSection::syncSheet() {
    const std::optional<PendingTriggerSave>& pending = m_model->pendingLibrarySave();
    if (m_sheet && (!pending || pending->id != m_sheetFor)) {
        m_sheet->hide();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    if (pending && !m_sheet) {
        m_sheetFor = pending->id;
        m_sheet = new TriggerNamingSheet(pending->kind, this);
        connect(m_sheet, &TriggerNamingSheet::saved, m_model, &TriggerSectionModel::saveToLibrary);
        connect(m_sheet, &TriggerNamingSheet::cancelled, m_model, &TriggerSectionModel::cancelLibrarySave);
        m_sheet->open();
    }
}

void TriggerSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::section, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
}

} // namespace tessarune
