/*
 * Shows the sidebar beside the pane of the model's current selection. The constructor builds the
 * frame; after that selectionChanged leads to showSelection(), which swaps the pane when its
 * identity differs. A swap and a resize both work out anew whether the sidebar folds. present()
 * places and raises the window, while the show and hide events tell the model whether it is on
 * screen. The placement saved on hiding is where a later window around the same model starts.
 */
#include "Features/Settings/SettingsWindow.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/BackingStorePages.hpp"
#include "DesignSystem/WindowFit.hpp"
#include "Features/Settings/SettingsPanes.hpp"
#include "Features/Settings/Sidebar/SettingsSidebar.hpp"
#include "Features/Settings/Sidebar/SidebarRows.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace tessarune {

const QString SettingsWindow::windowID = QStringLiteral("tessarune-main");

// The null model makes the private constructor build one that this window owns.
SettingsWindow::SettingsWindow(SettingsEnvironment environment, QWidget* parent)
    : SettingsWindow(std::move(environment), nullptr, parent) {}

SettingsWindow::SettingsWindow(SettingsEnvironment environment, SettingsWindowModel& model, QWidget* parent)
    : SettingsWindow(std::move(environment), &model, parent) {}

// Relies on the order in which the members are declared: m_env comes first, because an own model
// is made from its controllers, and m_ownModel comes before m_model, which refers either to the
// given model or to the own one.
SettingsWindow::SettingsWindow(SettingsEnvironment environment, SettingsWindowModel* model, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_env(std::move(environment))
    , m_ownModel(model != nullptr ? nullptr
                                  : std::make_unique<SettingsWindowModel>(SettingsWindowModel::Environment{
                                        m_env.menus, m_env.library, m_env.settings, m_env.navigator}))
    , m_model(model != nullptr ? *model : *m_ownModel) {
    setObjectName(windowID);
    setWindowTitle(QStringLiteral("Tessarune"));
    setMinimumSize(minimumContentSize);
    resize(LurelWindowSize::settingsScene);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    m_root = new QWidget(this);
    m_root->setObjectName(A11y::settings::root);
    QPalette backdrop = m_root->palette();
    backdrop.setBrush(QPalette::Window, LurelColors::darkCanvas);
    m_root->setPalette(backdrop);
    // A plain child widget paints its palette's background only with this switched on.
    m_root->setAutoFillBackground(true);
    layout->addWidget(m_root);

    auto* row = new QHBoxLayout(m_root);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::none);
    m_sidebar = new SettingsSidebar(m_model, m_env, m_root);
    row->addWidget(m_sidebar);
    auto* divider = makeDivider(Qt::Vertical, m_root);
    row->addWidget(divider);
    m_detailHost = new QWidget(m_root);
    m_detailHost->setObjectName(QStringLiteral("settings.detail"));
    auto* detailLayout = new QVBoxLayout(m_detailHost);
    detailLayout->setContentsMargins(Insets::none);
    // The stretch of 1 gives the pane's host the width that the sidebar and the divider leave.
    row->addWidget(m_detailHost, 1);

    // Ctrl+W closes the window, as a click on its close box does.
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    connect(&m_model, &SettingsWindowModel::selectionChanged, this, &SettingsWindow::showSelection);
    // The signal reports later changes only, so the first pane needs a direct call.
    showSelection();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::showSelection() {
    const SettingsSelection selection = m_model.selection();
    const QString identity = selection.paneIdentity();
    // Compares identities, so a signal that leads to the same pane keeps the widget and its state.
    // The check of m_pane lets the first call through, and also a call after the pane was
    // destroyed elsewhere.
    if (m_pane && identity == m_paneIdentity) {
        return;
    }
    if (m_pane) {
        // The old pane may be the sender of what led here.
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_paneIdentity = identity;
    m_pane = SettingsPanes::make(selection, m_model, m_env, m_detailHost);
    m_detailHost->layout()->addWidget(m_pane);
    // Where the pane will lie is settled before it comes on screen (the appearance pane places its
    // preview by it as it does).
    foldSidebarForRoom();
    m_pane->show();
}

void SettingsWindow::foldSidebarForRoom() {
    // A pane that needs more room than the window leaves it beside the sidebar's panel (the profile
    // editor below the opening width) gets the panel's room: the panel then opens over the pane.
    constexpr int divider = 1;
    // Takes off the rail and the panel whether or not the panel is folded now; measuring by the
    // current state could make the fold flip back and forth. A pane that needs exactly the room
    // left does not fold it: with 700 left, a hint of 700 keeps the panel beside the pane and 701
    // folds it.
    const int beside = width() - static_cast<int>(SidebarRows::railWidth + SidebarRows::panelWidth) - divider;
    m_sidebar->setFolded(m_pane && beside < m_pane->minimumSizeHint().width());
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    foldSidebarForRoom();
}

void SettingsWindow::present() {
    if (!m_placed) {
        // Set once, so presenting this window again leaves it where it was moved; only a new
        // window object takes up the model's placement.
        m_placed = true;
        if (const std::optional<QRect> last = m_model.lastPlacement()) {
            resize(last->size());
            move(last->topLeft());
        } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // availableGeometry() leaves out the desktop's panels and docks, so the window is
            // centred in the free area.
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // On a small screen the centred window would reach past its edges, title bar first.
    WindowFit::keepOnScreen(*this);
    if (!isVisible()) {
        prepareBackingStore(*this);
    }
    // show() alone would leave a minimized window minimized.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.setOnScreen(true);
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimized, and saves
    // no placement. pos() counts the window frame and size() does not, which is also how move()
    // and resize() in present() take them.
    if (!event->spontaneous()) {
        m_model.setLastPlacement(QRect(pos(), size()));
    }
    // Reported for both kinds of hide, unlike the placement.
    m_model.setOnScreen(false);
}

} // namespace tessarune
