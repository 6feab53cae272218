/*
 * Shows a search field above one list with two sections, running and installed applications, and
 * reports the picked row through a signal. Typing and both catalogs' appsChanged() signals lead to
 * rebuild(), which computes the rows anew from the query and hands them to the list model.
 * m_started records whether this widget currently counts as a viewer of the running catalog, so
 * that start() and stop() stay paired across showing, hiding and destruction.
 */
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/AppRowListModel.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarune {

RunningAppProfilePicker::RunningAppProfilePicker(RunningAppCatalog& running, AppCatalog& installed,
                                                 AppIconLoader& icons, QStringList existingBundleIDs, QWidget* parent)
    : QWidget(parent), m_running(running), m_installed(installed), m_icons(icons),
      m_existing(std::move(existingBundleIDs)) {
    setObjectName(A11y::settings::profilePicker);
    setAccessibleName(loc("開いているアプリ"));
    constexpr int popoverWidth = 300;
    setFixedWidth(popoverWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::compactPopover);
    layout->setSpacing(Gap::control);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(Gap::icon);
    m_search = AppChooserControls::makeSearchField(loc("アプリを検索"), this);
    m_reload = new AppChooserReloadButton(this);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_reload);
    layout->addLayout(searchRow);

    m_rows = new AppRowListModel(false, this);
    m_list = new AppRowListView(m_rows, m_icons, AppRowListView::Trailing::mark, {}, this);
    m_list->setAccessibleName(loc("プロファイルを作るアプリ"));
    constexpr int listHeight = 260;
    m_list->setFixedHeight(listHeight);
    m_list->attachSearchField(m_search->lineEdit());
    m_empty = plainLabel(QString(), TextSize::label, 0.45, m_list->viewport());
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(Insets::compactEmptyState);
    m_empty->hide();
    // The list lays its viewport out only once it is shown: the text follows the viewport's width.
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list);

    connect(m_search, &SearchField::textChanged, this, &RunningAppProfilePicker::rebuild);
    // Nothing is rebuilt here: a refresh that changes the running list emits appsChanged(), and
    // that signal is already connected to rebuild().
    connect(m_reload, &AppChooserReloadButton::reloadRequested, this, [this] {
        m_running.refresh();
        m_installed.refresh();
    });
    connect(&m_running, &RunningAppCatalog::appsChanged, this, &RunningAppProfilePicker::rebuild);
    connect(&m_installed, &AppCatalog::appsChanged, this, &RunningAppProfilePicker::rebuild);
    connect(m_list, &AppRowListView::picked, this, [this](const QString& key) {
        // The key is looked up again at the time of the pick; a key that has no row by then
        // reports nothing.
        const int row = m_rows->rowOf(key);
        if (row < 0) {
            return;
        }
        // The host closes the picker on a pick; what is reported is copied before anyone hears of it.
        const AppRowItem item = m_rows->entry(row).item;
        emit this->picked(item.key, item.name);
    });
    // Fills the list from what the catalogs hold already; the running catalog is started when the
    // widget is first shown.
    rebuild();
}

RunningAppProfilePicker::~RunningAppProfilePicker() {
    // Covers destruction while shown: a hide that happens in the base destructor no longer reaches
    // this class's hideEvent(), and the catalog would keep counting this viewer.
    if (m_started) {
        m_running.stop();
    }
}

void RunningAppProfilePicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened to pick an application: typing right away searches.
    m_search->lineEdit()->setFocus(Qt::PopupFocusReason);
    // A show can follow a hide that did not stop the catalog, so the flag prevents counting this
    // viewer twice.
    if (!m_started) {
        m_started = true;
        m_running.start();
        m_installed.loadIfNeeded();
    }
}

void RunningAppProfilePicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example on minimizing. The viewer stays
    // counted then, and the next show finds m_started still true.
    if (m_started && !event->spontaneous()) {
        m_started = false;
        m_running.stop();
    }
}

void RunningAppProfilePicker::rebuild() {
    const QString query = m_search->text();
    m_runningRows = AppChooserModel::profileCandidates(m_running.apps(), m_existing, query);
    // The running applications go in here as well, so that one already in the first section is not
    // offered again in the second.
    m_installedRows = AppChooserModel::installedCandidates(m_running.apps(), m_installed.filtered(query), m_existing, query);
    m_rows->setEntries(AppRowListModel::sectioned(
        {{loc("開いているアプリ"), &m_runningRows}, {loc("すべてのアプリ"), &m_installedRows}}));
    if (m_rows->rowCount() == 0) {
        // The text comes first, since placeEmptyText() derives the label's height from it.
        m_empty->setText(AppChooserModel::profilePickerEmptyText(query));
        placeEmptyText();
        m_empty->show();
    } else {
        m_empty->hide();
    }
}

void RunningAppProfilePicker::placeEmptyText() {
    const int width = m_list->viewport()->width();
    // The label sits in no layout, so its geometry has to be set by hand on each text change and
    // each viewport resize.
    m_empty->setGeometry(0, 0, width, m_empty->heightForWidth(width));
}

bool RunningAppProfilePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        placeEmptyText();
    }
    // The resize is only observed. Returning true here would keep it from the viewport itself.
    return QWidget::eventFilter(watched, event);
}

void RunningAppProfilePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LurelColors::darkElevated);
}

} // namespace tessarune
