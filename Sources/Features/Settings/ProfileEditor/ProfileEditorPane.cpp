#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"

#include "DesignSystem/Components/CopyToast.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ActionEditors/KeyRecordingHub.hpp"
#include "Features/Settings/ProfileEditor/MenuCreateSheet.hpp"
#include "Features/Settings/ProfileEditor/MenuListColumn.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Utilities/UuidText.hpp"

#include <QFrame>
#include <QHBoxLayout>

namespace tessarune {

ProfileEditorPane::ProfileEditorPane(Services services, std::optional<QString> bundleID,
                                     ProfileEditorModel::Selection selection, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(new ProfileEditorModel(services.menus, std::move(bundleID), std::move(selection), services.clock, this))
    , m_recording(services.recording != nullptr ? services.recording : new KeyRecordingHub(nullptr, nullptr, this)) {
    setAccessibleName(QStringLiteral("プロファイル"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_column = new MenuListColumn(*m_model, this);
    row->addWidget(m_column);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(LurelColors::glassFieldStroke.name()));
    row->addWidget(divider);
    // The selected menu's detail column lands here; until then the host names what it would show.
    m_detail = new QWidget(this);
    m_detail->setObjectName(QStringLiteral("settings.menuDetail"));
    row->addWidget(m_detail, 1);

    m_toast = new CopyToast(this);
    connect(m_model, &ProfileEditorModel::changed, this, &ProfileEditorPane::refresh);
    connect(m_model, &ProfileEditorModel::copyNoticeChanged, this, [this] {
        m_toast->setNotice(m_model->copyNotice(), m_services.motion != nullptr && m_services.motion->reduceMotion());
    });
    connect(m_column, &MenuListColumn::addRequested, this, &ProfileEditorPane::openCreateSheet);
    refresh();
}

ProfileEditorPane::~ProfileEditorPane() {
    // The pane going away (another profile, the window closing) ends the label's editing.
    m_column->commitLabelIfEditing();
    closeSheet();
}

void ProfileEditorPane::refresh() {
    m_column->refresh();
    const std::optional<Menu> shown = m_model->selectedMenu();
    m_detail->setAccessibleName(shown ? shown->name : QString());
    m_detail->setAccessibleDescription(shown ? uuidText(shown->id()) : QString());
}

void ProfileEditorPane::openCreateSheet() {
    if (m_sheet) {
        return;
    }
    m_sheet = new MenuCreateSheet(*m_recording, this);
    connect(m_sheet, &MenuCreateSheet::created, this,
            [this](const QString& name, MenuType type, const std::optional<TriggerKind>& kind) {
                const QString taken = name;
                const std::optional<TriggerKind> trigger = kind;
                closeSheet();
                m_model->addMenu(taken, type, trigger);
            });
    connect(m_sheet, &MenuCreateSheet::cancelled, this, &ProfileEditorPane::closeSheet);
    m_sheet->open();
}

void ProfileEditorPane::closeSheet() {
    if (m_sheet) {
        MenuCreateSheet* sheet = m_sheet;
        m_sheet = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
}

} // namespace tessarune
