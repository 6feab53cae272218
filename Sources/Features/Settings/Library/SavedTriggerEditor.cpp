/*
 * Builds the sheet that edits one saved trigger and keeps what is entered in m_state, which the
 * name field, the recorder and the mode picker each write to from their signals. Every such change
 * ends in refresh(), which brings the recorded row and the save permission back in line with that
 * state. When the scaffold asks to save, the state is turned into a trigger and sent out through
 * saved(); storing it is left to the receiver.
 */
#include "Features/Settings/Library/SavedTriggerEditor.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolGlyph.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Features/Settings/Library/LibChoicePicker.hpp"
#include "Utilities/EnumText.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarune {

namespace {

// The picker's choices are built from this list in the same sequence, so a choice's index is also
// the index of its mode here. Reordering or filtering one without the other would store a
// different mode from the one shown.
const std::vector<OperationMode> modes = allCases<OperationMode>();

std::vector<LibChoicePicker::Choice> modeChoices() {
    std::vector<LibChoicePicker::Choice> choices;
    for (const OperationMode mode : modes) {
        choices.push_back({OperationNames::displayName(mode), {}});
    }
    return choices;
}

} // namespace

SavedTriggerEditor::SavedTriggerEditor(const std::optional<SavedTrigger>& initial, KeyRecordingHub& recording,
                                       QWidget* parent)
    : EditorScaffold(initial ? L("開き方を編集") : L("開き方を保存"), parent),
      m_state(SavedTriggerEditorState::make(initial)) {
    m_name = LibrarySheet::lineField(L("例: メインを開く"), this);
    m_name->setText(m_state.name);
    m_name->setAccessibleName(L("名前"));
    addField(L("名前"), m_name);

    auto* triggerBox = new QWidget(this);
    auto* triggerLayout = new QVBoxLayout(triggerBox);
    triggerLayout->setContentsMargins(Insets::none);
    triggerLayout->setSpacing(Gap::control);
    // The recorded trigger: a check mark beside its label, shown once there is one.
    m_recordedRow = new QWidget(triggerBox);
    auto* recordedLayout = new QHBoxLayout(m_recordedRow);
    recordedLayout->setContentsMargins(Insets::none);
    recordedLayout->setSpacing(Gap::control);
    recordedLayout->addWidget(new SymbolGlyph(QStringLiteral("checkmark.circle"), TextSize::field,
                                              withOpacity(LurelColors::textOnLight, 0.55), m_recordedRow),
                              0, Qt::AlignVCenter);
    m_recorded = plainLabel(QString(), TextSize::sectionTitle, 1.0, m_recordedRow, QFont::Medium);
    m_recorded->setWordWrap(false);
    recordedLayout->addWidget(m_recorded, 1, Qt::AlignVCenter);
    triggerLayout->addWidget(m_recordedRow);
    m_recorder = new TriggerRecorderView(recording, triggerBox);
    connect(m_recorder, &TriggerRecorderView::recorded, this, [this](const TriggerKind& kind) { setRecorded(kind); });
    triggerLayout->addWidget(m_recorder);
    addField(L("トリガー"), triggerBox);

    m_mode = new LibChoicePicker(modeChoices(), false, this);
    m_mode->setLabel(L("操作モード")); // named by its label, as a trigger row's mode is
    // The distance from the start of the list is the choice index: the first mode gives 0, the
    // third gives 2.
    m_mode->setSelected(int(std::find(modes.begin(), modes.end(), m_state.operationMode) - modes.begin()));
    connect(m_mode, &LibChoicePicker::chosen, this, [this](int index) {
        m_state.operationMode = modes[size_t(index)];
        refresh();
    });
    addField(L("操作モード"), m_mode);

    // Connected only after the field got its initial text, so filling it doesn't run this handler
    // while the widgets that refresh() touches are still to be created.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.name = text;
        refresh();
    });
    connect(this, &EditorScaffold::saveRequested, this, [this] {
        // Both conditions must hold: save() has to yield a trigger and canSave() has to agree,
        // otherwise the request ends here without a signal.
        if (const auto trigger = m_state.save(); trigger && m_state.canSave()) {
            emit saved(*trigger);
        }
    });
    // Brings the row and the save permission in line with the initial state, since no signal has
    // done so yet.
    refresh();
}

void SavedTriggerEditor::setRecorded(const TriggerKind& kind) {
    m_state.kind = kind;
    refresh();
}

void SavedTriggerEditor::refresh() {
    // Without a recorded kind the row is hidden and its label emptied, so no earlier text lingers
    // in it.
    m_recordedRow->setVisible(m_state.kind.has_value());
    m_recorded->setText(m_state.kind ? m_state.kind->displayLabel() : QString());
    setCanSave(m_state.canSave());
}

} // namespace tessarune
