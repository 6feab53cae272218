#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"

#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/CopyToast.hpp"
#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
#include "Features/Settings/ProfileEditor/MenuCreateSheet.hpp"
#include "Features/Settings/ProfileEditor/MenuListColumn.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Utilities/Localization.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessarune {

ProfileEditorPane::ProfileEditorPane(Services services, std::optional<QString> bundleID, MenuSelection& selection,
                                     QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(new ProfileEditorModel(services.menus, std::move(bundleID), selection, services.clock, this))
    , m_recording(services.recording != nullptr ? services.recording : new KeyRecordingHub(nullptr, nullptr, this)) {
    setAccessibleName(L("プロファイル"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::none);
    m_column = new MenuListColumn(*m_model, this);
    row->addWidget(m_column);
    auto* divider = makeDivider(Qt::Vertical, this);
    row->addWidget(divider);
    // The selected menu's detail column goes here, one per shown menu.
    m_detail = new QWidget(this);
    m_detail->setObjectName(QStringLiteral("settings.menuDetail.host"));
    // As wide as a menu's detail column needs, also while no menu shows: the pane's least width
    // stays the same whatever it shows, so the window does not fold its sidebar in and out.
    m_detail->setMinimumWidth(MenuDetailColumn::leastWidth());
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(Insets::none);
    detailLayout->setSpacing(Gap::none);
    row->addWidget(m_detail, 1);

    m_toast = new CopyToast(this);
    connect(m_model, &ProfileEditorModel::changed, this, &ProfileEditorPane::refresh);
    connect(m_model, &ProfileEditorModel::copyNoticeChanged, this, [this] {
        m_toast->setNotice(m_model->copyNotice(), m_services.motion != nullptr && m_services.motion->reduceMotion());
    });
    connect(m_column, &MenuListColumn::addRequested, this, &ProfileEditorPane::openCreateSheet);
    connect(&services.menus, &MenusController::lastWriteErrorChanged, this, &ProfileEditorPane::showWriteError);
    refresh();
}

ProfileEditorPane::~ProfileEditorPane() {
    // The pane going away (another profile, the window closing) ends the label's editing.
    m_column->commitLabelIfEditing();
    closeSheet();
}

MenuDetailColumn* ProfileEditorPane::detailColumn() const { return m_detailColumn.data(); }

void ProfileEditorPane::refresh() {
    m_column->refresh();
    showDetail(m_model->selectedMenu());
    showWriteError();
}

void ProfileEditorPane::showWriteError() {
    m_column->setWriteError(m_detailColumn ? std::nullopt : m_services.menus.lastWriteError());
}

void ProfileEditorPane::showDetail(const SharedMenu& shown) {
    if (shown && m_detailColumn && m_detailColumn->menuID() == shown->id()) {
        m_detailColumn->setMenu(shown); // the same menu: its column keeps its state
        return;
    }
    if (m_detailColumn) {
        // Hidden first, so a name being typed is committed; deleted once the event that led here ends.
        MenuDetailColumn* old = m_detailColumn;
        m_detailColumn = nullptr;
        disconnect(&m_model->selection(), nullptr, old, nullptr);
        m_detail->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (!shown) {
        // The placeholder's text depends on whether the profile exists, so it is made anew.
        delete m_detailEmpty;
        m_detailEmpty = new MenuDetailEmpty(m_model->profile().has_value(), m_detail);
        m_detail->layout()->addWidget(m_detailEmpty);
        return;
    }
    delete m_detailEmpty;
    MenuDetailColumn::Services detail = m_services.detail;
    if (!detail.recording) {
        detail.recording = m_recording;
    }
    m_detailColumn = new MenuDetailColumn(m_services.menus, std::move(detail), m_model->selection(), *m_model, shown,
                                          MenuDetailColumn::isBrowserProfile(m_model->bundleID()), m_model->bundleID(),
                                          m_services.motion, m_detail);
    m_detail->layout()->addWidget(m_detailColumn);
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
