#include "Features/Settings/Sidebar/SettingsSidebar.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/AppBundleIcon.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/PopupCloseGuard.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/MessageBoxes.hpp"
#include "DesignSystem/MotionAnimation.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"
#include "Features/Settings/Shared/SettingsEnvironment.hpp"
#include "Features/Settings/Shared/SettingsWindowModel.hpp"
#include "Features/Settings/Sidebar/SidebarList.hpp"
#include "Features/Settings/Sidebar/SidebarRail.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarune {

namespace {

// The flyout's curve: 0.24 s on (0.22, 1.0) (0.36, 1.0).
const MotionCurve flyoutCurve{TimedCurve{0.24, 0.22, 1.0, 0.36, 1.0}};
constexpr int panelWidthPx = static_cast<int>(SidebarRows::panelWidth);

// Clips the panel to its shown width and keeps it against its right edge, so it slides in from the
// leading edge as the width grows. Over a pane, a line closes its right edge.
class Flyout : public QWidget {
public:
    Flyout(QWidget* panel, QWidget* parent)
        : QWidget(parent), m_panel(panel) {
        m_panel->setParent(this);
        setFixedWidth(panelWidthPx);
    }

    int edge() const { return m_edge; }
    void setEdge(bool edge) {
        m_edge = edge ? 1 : 0;
        placePanel();
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { placePanel(); }
    void paintEvent(QPaintEvent*) override {
        if (m_edge > 0) {
            QPainter painter(this);
            painter.fillRect(QRect(width() - m_edge, 0, m_edge, height()), LurelColors::glassFieldStroke);
        }
    }

private:
    void placePanel() { m_panel->setGeometry(width() - m_edge - panelWidthPx, 0, panelWidthPx, height()); }

    QWidget* m_panel;
    int m_edge = 0;
};

// The panel's backing, which its scroll area and rows inherit.
QWidget* makePanel() {
    auto* panel = new QWidget;
    QPalette palette = panel->palette();
    palette.setBrush(QPalette::Window, LurelColors::sidebarPanel);
    palette.setBrush(QPalette::Base, LurelColors::sidebarPanel);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    return panel;
}

} // namespace

SettingsSidebar::SettingsSidebar(SettingsWindowModel& model, const SettingsEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_env(environment) {
    setObjectName(A11y::sidebar::root);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);
    m_rail = new SidebarRail(this);
    layout->addWidget(m_rail);

    m_panel = makePanel();
    m_panel->setObjectName(QStringLiteral("sidebar.panel"));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::none);

    SidebarRows::IconPainter icon = [this, lookup = AppBundleIcon::lookupIn(environment.applications)](
                                        QPainter& painter, const QRectF& frame, const QString& bundleID) {
        AppBundleIcon::paint(painter, frame, bundleID, 5, lookup(bundleID), m_env.appIcons, devicePixelRatioF());
    };
    m_scroll = new QScrollArea(m_panel);
    m_scroll->setObjectName(QStringLiteral("sidebar.profiles"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list inside is the Tab stop; the scroller itself would be one a reader has no name for.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* contentLayout = new QVBoxLayout(content);
    const int inset = static_cast<int>(SidebarRows::horizontalInset);
    contentLayout->setContentsMargins(inset, 14, inset, 0);
    m_profiles = new SidebarList(icon, content);
    m_profiles->setAccessibleName(L("プロファイル"));
    contentLayout->addWidget(m_profiles);
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    m_bannerBox = new QWidget(m_panel);
    auto* bannerLayout = new QVBoxLayout(m_bannerBox);
    bannerLayout->setContentsMargins(inset, 8, inset, 0);
    m_banner = new SettingsWriteErrorBanner(m_bannerBox);
    m_banner->setObjectName(QStringLiteral("sidebar.writeError"));
    bannerLayout->addWidget(m_banner);
    column->addWidget(m_bannerBox);
    column->addSpacing(8);

    auto* section = new QWidget(m_panel);
    auto* sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(inset, 0, inset, 12);
    m_settings = new SidebarList(icon, section);
    m_settings->setAccessibleName(L("設定"));
    sectionLayout->addWidget(m_settings);
    column->addWidget(section);

    // The panel lies on the window's area, not in this column, so that it can lie over the pane
    // without leaving its parent: the focus inside it stays put when it folds or unfolds.
    m_room = new QWidget(this);
    layout->addWidget(m_room);
    m_flyout = new Flyout(m_panel, parent != nullptr ? parent : this);

    m_slide = new MotionAnimation(flyoutCurve, this);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setShownWidth(static_cast<int>(std::lround(value.toDouble())));
        // The panel fades as it slides: as opaque as it is shown wide.
        setPanelOpacity(value.toDouble() / panelWidthPx);
    });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        setPanelOpacity(1); // at rest the panel is drawn as it is, with no effect in between
        m_flyout->setVisible(panelShown());
    });

    connect(m_rail->toggle(), &QAbstractButton::clicked, this, [this] {
        if (m_folded) {
            setOpenOverPane(!m_openOverPane);
        } else {
            m_model.setSidebarVisible(!m_model.sidebarVisible());
        }
    });
    connect(&m_model, &SettingsWindowModel::sidebarVisibleChanged, this, [this] {
        if (!m_folded) {
            showPanel(m_model.sidebarVisible());
        }
    });
    connect(&m_model, &SettingsWindowModel::sidebarContentChanged, this, &SettingsSidebar::refreshRows);
    connect(&m_model, &SettingsWindowModel::selectionChanged, this, &SettingsSidebar::refreshSelection);
    // A pane picked from elsewhere (a profile just added) closes the panel over the pane; the panel's
    // own rows decide for themselves, and a profile deleted from them leaves it open.
    connect(&m_model, &SettingsWindowModel::selectionChanged, this, [this] {
        if (!m_picking) {
            setOpenOverPane(false);
        }
    });
    // As a popover does, it closes when the keys leave it for another part of the window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_openOverPane && now != nullptr && now->window() == window() && now != m_rail->toggle() &&
            now != m_flyout && !m_flyout->isAncestorOf(now)) {
            setOpenOverPane(false);
        }
    });
    connect(&m_model, &SettingsWindowModel::selectionChanged, this, &SettingsSidebar::showWriteError);
    connect(&m_model, &SettingsWindowModel::menusWriteErrorChanged, this, &SettingsSidebar::showWriteError);
    connect(&m_model, &SettingsWindowModel::pendingDeleteChanged, this, &SettingsSidebar::openDeleteDialog);
    connect(&m_model, &SettingsWindowModel::profileDeleted, this,
            [this](const QString& name) { A11y::announce(this, deletedText(name)); });
    connect(m_profiles, &SidebarList::rowClicked, this, [this](int index) { rowClicked(m_profiles, index); });
    connect(m_settings, &SidebarList::rowClicked, this, [this](int index) { rowClicked(m_settings, index); });
    connect(m_profiles, &SidebarList::rowReached, this, [this](int index) { rowReached(m_profiles, index); });
    connect(m_settings, &SidebarList::rowReached, this, [this](int index) { rowReached(m_settings, index); });
    connect(m_profiles, &SidebarList::deleteClicked, this, [this](int index) {
        const SidebarRow& row = m_profiles->rows().at(static_cast<size_t>(index));
        if (row.profile) {
            m_model.requestDelete(*row.profile);
        }
    });
    connect(&m_env.appIcons, &AppIconLoader::iconReady, m_profiles, qOverload<>(&QWidget::update));
    refreshRows();
    showWriteError();
    m_flyout->setVisible(m_model.sidebarVisible());
    setShownWidth(m_model.sidebarVisible() ? panelWidthPx : 0);
    m_rail->toggle()->setPanelVisible(m_model.sidebarVisible());
}

SettingsSidebar::~SettingsSidebar() {
    qApp->removeEventFilter(this);
    if (m_addPopover) {
        delete m_addPopover;
    }
    if (m_flyout->parentWidget() != this) {
        delete m_flyout; // the window's child: its rows paint through this
    }
}

int SettingsSidebar::panelWidth() const {
    return m_flyout->isVisible() ? m_flyout->width() : 0;
}

bool SettingsSidebar::panelShown() const {
    return m_folded ? m_openOverPane : m_model.sidebarVisible();
}

QWidget* SettingsSidebar::overPane() const {
    return m_folded && m_openOverPane ? m_flyout : nullptr;
}

void SettingsSidebar::setFolded(bool folded) {
    if (folded == m_folded) {
        return;
    }
    const bool keys = keysInPanel();
    m_slide->cancel();
    setPanelOpacity(1);
    auto* flyout = static_cast<Flyout*>(m_flyout);
    if (folded) {
        m_folded = true;
        flyout->setEdge(true);
        m_room->setFixedWidth(0);
        if (keys) {
            // It stays where it is, now over the pane, until the keys leave it.
            m_openOverPane = true;
            qApp->installEventFilter(this);
            setShownWidth(panelWidthPx + flyout->edge());
            m_flyout->raise();
        } else {
            setShownWidth(0);
            m_flyout->hide();
        }
    } else {
        if (m_openOverPane) {
            m_openOverPane = false;
            qApp->removeEventFilter(this);
        }
        if (keys) {
            m_model.setSidebarVisible(true); // opened by the user, it stays shown beside the pane
        }
        m_folded = false;
        flyout->setEdge(false);
        setShownWidth(m_model.sidebarVisible() ? panelWidthPx : 0);
        m_flyout->setVisible(m_model.sidebarVisible());
        // Raised over the pane before, it comes back right after the rail among the window's parts,
        // where readers walking them meet it.
        if (QWidget* host = m_flyout->parentWidget(); host != this) {
            const QObjectList& parts = host->children();
            for (qsizetype i = parts.indexOf(this) + 1; i < parts.size(); ++i) {
                if (auto* next = qobject_cast<QWidget*>(parts[i]); next != nullptr && next != m_flyout) {
                    m_flyout->stackUnder(next);
                    break;
                }
            }
        }
    }
    m_rail->toggle()->setPanelVisible(panelShown());
}

void SettingsSidebar::setOpenOverPane(bool open) {
    if (!m_folded || open == m_openOverPane) {
        return;
    }
    if (!open && keysInPanel()) {
        // Closed with the keys in it, it gives them to the button that opens it again.
        m_rail->toggle()->setFocus(Qt::PopupFocusReason);
    }
    m_openOverPane = open;
    m_rail->toggle()->setPanelVisible(open);
    if (open) {
        // Clicks elsewhere in the window and Escape close it.
        qApp->installEventFilter(this);
        placeFlyout();
        m_flyout->raise();
    } else {
        qApp->removeEventFilter(this);
    }
    const bool reduce = m_env.motion && m_env.motion->reduceMotion();
    m_slide->cancel();
    m_flyout->setVisible(true);
    m_slide->setStartValue(static_cast<double>(m_flyout->width()));
    m_slide->setEndValue(open ? static_cast<double>(panelWidthPx + static_cast<Flyout*>(m_flyout)->edge()) : 0.0);
    m_slide->startAfter(0, reduce);
    if (open) {
        // Like a popover, it takes the keys while it is open.
        m_profiles->setFocus(Qt::PopupFocusReason);
    }
}

void SettingsSidebar::setShownWidth(int width) {
    m_flyout->setFixedWidth(width);
    if (!m_folded) {
        m_room->setFixedWidth(width);
    }
    placeFlyout();
}

void SettingsSidebar::placeFlyout() {
    const QPoint room(static_cast<int>(SidebarRows::railWidth), 0);
    QWidget* host = m_flyout->parentWidget();
    m_flyout->setGeometry(QRect(host == this ? room : mapTo(host, room), QSize(m_flyout->width(), height())));
}

bool SettingsSidebar::keysInPanel() const {
    const QWidget* focus = window()->focusWidget();
    return focus != nullptr && m_flyout->isVisible() && m_flyout->isAncestorOf(focus);
}

void SettingsSidebar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeFlyout();
}

void SettingsSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFlyout();
}

bool SettingsSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (!m_openOverPane) {
        return QWidget::eventFilter(watched, event);
    }
    const auto inside = [](const QWidget* widget, const QWidget* area) {
        return widget != nullptr && (widget == area || area->isAncestorOf(widget));
    };
    const auto under = [](const QPointF& global, const QWidget* area) {
        return QRect(area->mapToGlobal(QPoint(0, 0)), area->size()).contains(global.toPoint());
    };
    if (event->type() == QEvent::MouseButtonPress) {
        // Judged by where the press is: one that no widget takes is handed on to the parents.
        const auto* widget = qobject_cast<QWidget*>(watched);
        const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
        if (widget != nullptr && widget->window() == window() && !under(at, m_flyout) && !under(at, m_rail->toggle())) {
            setOpenOverPane(false); // the click goes on to what it reached
        }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
               inside(QApplication::focusWidget(), m_flyout)) {
        setOpenOverPane(false); // the keys go back to the button
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsSidebar::refreshRows() {
    m_profiles->setRows(SidebarRows::profileRows(m_model));
    m_settings->setRows(SidebarRows::settingsRows(m_model));
}

void SettingsSidebar::refreshSelection() {
    // Only the marks move: the lists and their order stay.
    for (SidebarList* list : {m_profiles, m_settings}) {
        std::vector<SidebarRow> rows = list->rows();
        for (SidebarRow& row : rows) {
            row.selected = row.target && *row.target == m_model.selection();
        }
        list->setRows(std::move(rows));
    }
}

void SettingsSidebar::showWriteError() {
    const std::optional<QString>& error = m_model.menusWriteError();
    const bool shown = error.has_value() && m_model.selection().kind != SettingsSelection::Kind::profile;
    m_banner->setMessage(shown ? *error : QString());
    m_bannerBox->setVisible(shown);
}

void SettingsSidebar::rowClicked(SidebarList* list, int index) {
    const SidebarRow& row = list->rows().at(static_cast<size_t>(index));
    if (row.kind == SidebarRow::Kind::add) {
        const QRect frame = list->rowRect(index);
        openAddPopover(QRect(list->mapToGlobal(frame.topLeft()), frame.size()));
        return;
    }
    // A copy: the selection remakes the rows.
    if (const std::optional<SettingsSelection> target = row.target) {
        const QScopedValueRollback picking(m_picking, true);
        m_model.select(*target);
    }
    // A pick closes the panel over the pane (wherever the pick's pane left the panel): the pane it
    // picked shows, and the keys go back to the button.
    setOpenOverPane(false);
}

void SettingsSidebar::rowReached(SidebarList* list, int index) {
    // The keys walk the rows: each shows its pane, and the panel stays open with them.
    if (const std::optional<SettingsSelection> target = list->rows().at(static_cast<size_t>(index)).target) {
        const QScopedValueRollback picking(m_picking, true);
        m_model.select(*target);
    }
}

void SettingsSidebar::showPanel(bool visible) {
    m_rail->toggle()->setPanelVisible(visible);
    const bool reduce = m_env.motion && m_env.motion->reduceMotion();
    m_slide->cancel();
    m_flyout->setVisible(true);
    m_slide->setStartValue(static_cast<double>(m_flyout->width()));
    m_slide->setEndValue(visible ? static_cast<double>(panelWidthPx) : 0.0);
    m_slide->startAfter(0, reduce);
}

void SettingsSidebar::setPanelOpacity(double opacity) {
    if (opacity >= 1) {
        m_panel->setGraphicsEffect(nullptr);
        return;
    }
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_panel->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(m_panel);
        m_panel->setGraphicsEffect(fade);
    }
    fade->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

double SettingsSidebar::panelOpacity() const {
    const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(m_panel->graphicsEffect());
    return fade ? fade->opacity() : 1.0;
}

void SettingsSidebar::openDeleteDialog() {
    const std::optional<Profile>& pending = m_model.profilePendingDelete();
    if (!pending || m_deleteDialog) {
        return;
    }
    auto* box = MessageBoxes::make(QMessageBox::NoIcon, QStringLiteral("Tessarune"),
                                   SettingsWindowModel::deleteTitle(pending->name),
                                   SettingsWindowModel::deleteMessage(m_model.menuCount(pending->id())), window());
    box->setObjectName(QStringLiteral("settings.sidebar.deleteDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* remove = box->addButton(L("削除"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("settings.sidebar.deleteDialog.delete"));
    QPushButton* cancel = box->addButton(L("キャンセル"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("settings.sidebar.deleteDialog.cancel"));
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    QPointer<QMessageBox> guard(box);
    connect(box, &QMessageBox::finished, this, [this, guard, remove] {
        if (guard && guard->clickedButton() == remove) {
            // The global profile takes a deleted one's place: the keys stay on the rows.
            const QScopedValueRollback picking(m_picking, true);
            m_model.confirmDelete();
        } else {
            m_model.cancelDelete();
        }
    });
    m_deleteDialog = box;
    box->open();
}

void SettingsSidebar::openAddPopover(const QRect& anchor) {
    if (m_addPopover) {
        if (auto* closing = m_addPopover->findChild<PopupCloseGuard*>(QString(), Qt::FindDirectChildrenOnly)) {
            closing->closeOnPurpose();
        }
    }
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("settings.addAppProfile.popover"));
    popover->setAccessibleName(L("プロファイルを追加")); // as the row that opens it
    popover->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PopupCloseGuard> guard(new PopupCloseGuard(popover));
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(Insets::none);
    auto* picker = new RunningAppProfilePicker(m_env.runningApps, m_env.installedApps, m_env.appIcons,
                                               m_model.existingBundleIDs(), popover);
    layout->addWidget(picker);
    connect(picker, &RunningAppProfilePicker::picked, this, [this, guard](const QString& key, const QString& name) {
        // Closed before the pick is handed on.
        if (guard) {
            guard->closeOnPurpose();
        }
        startDetached(&m_model, m_model.addAppProfile(key, name), QStringLiteral("Adding an application's profile"));
    });
    popover->adjustSize();
    const QSize popoverSize = popover->size();
    // To the right of the row, kept on its screen.
    QRect frame(QPoint(anchor.right() + 8, anchor.center().y() - popoverSize.height() / 2), popoverSize);
    if (const QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
    }
    popover->move(frame.topLeft());
    m_addPopover = popover;
    popover->show();
}

} // namespace tessarune
