/*
 * Lays out the banner, search field, reload button and application list, and redraws them from the
 * model. User input goes to the model, and its changed() signal leads to rebuild(), which
 * refreshes the banner, the rows, the spoken announcements and the empty state in one pass.
 * m_sections keeps what was last drawn, and m_lettingGo the names of rows switched off whose
 * disappearance is still to be announced. Show and hide events tell the model when to follow the
 * running applications.
 */
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/AppRowListModel.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Panes/ExcludedAppsModel.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tessarune {

namespace {

constexpr int headerMaxWidth = 594;
constexpr int listMaxWidth = 560;

// A column limited to `maxWidth`, kept at the leading edge of the full width.
QWidget* leadingColumn(QWidget* content, int maxWidth, QWidget* parent) {
    // The content has the stretch factor and grows up to its maximum; the spacer then takes the
    // rest, which keeps the column at the leading edge. Adding the content to the layout also
    // makes it a child of the holder.
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);
    content->setMaximumWidth(maxWidth);
    layout->addWidget(content, 1);
    layout->addStretch(0);
    return holder;
}

// The headers of the running, the other excluded and all applications.
std::vector<QString> sectionTitles() {
    // The order matches the section numbers used by showsHeader() and the lists passed in
    // rebuild(). The texts serve as keys too: headers are looked up by title.
    return {loc("開いているアプリ"), loc("その他の除外中"), loc("すべてのアプリ")};
}

} // namespace

ExcludedAppsPane::ExcludedAppsPane(GlobalSettingsViewModel& settings, RunningAppCatalog& running,
                                   AppCatalog& installed, AppIconLoader& icons, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_icons(icons),
      m_model(new ExcludedAppsModel(settings, running, installed, this)) {
    setObjectName(A11y::settings::excludedApps);
    setAccessibleName(loc("除外アプリ"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);

    // The margins sit on a box around the banner, and it is the box that is hidden, so that no
    // empty gap remains when there is no error.
    m_bannerBox = new QWidget(this);
    auto* bannerLayout = new QVBoxLayout(m_bannerBox);
    bannerLayout->setContentsMargins(Insets::paneBanner);
    m_banner = new SettingsWriteErrorBanner(m_bannerBox);
    bannerLayout->addWidget(m_banner);
    layout->addWidget(m_bannerBox);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(Insets::paneHeader);
    headerLayout->setSpacing(Gap::icon);
    headerLayout->addWidget(plainLabel(loc("スイッチを入れたアプリでは、Tessa Rune を開かない"), TextSize::label, 0.55, header));
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(Gap::icon);
    m_search = AppChooserControls::makeSearchField(loc("アプリを検索"), header);
    m_reload = new AppChooserReloadButton(header);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_reload, 0, Qt::AlignVCenter);
    headerLayout->addLayout(searchRow);
    layout->addWidget(leadingColumn(header, headerMaxWidth, this));
    layout->addWidget(makeDivider(Qt::Horizontal, this, LurelColors::strokeSubtle())); // between the header and the list

    m_rows = new AppRowListModel(true, this);
    m_list = new AppRowListView(m_rows, m_icons, AppRowListView::Trailing::toggle, {14, listMaxWidth, 6, 6}, this);
    m_list->setAccessibleName(loc("除外するアプリ"));
    m_list->attachSearchField(m_search->lineEdit());
    // A child of the viewport, so it lies over the list area and takes no part in the pane's
    // layout; placeEmptyState() gives it its geometry by hand.
    m_empty = new ResultEmptyState(QStringLiteral("questionmark.app.dashed"), 24, 40,
                                   ResultEmptyState::Look{11.5, 0.45, 8}, m_list->viewport());
    m_empty->hide();
    // The list's viewport gets its width after the pane does: the empty state follows the viewport.
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list, 1);

    connect(m_search, &SearchField::textChanged, m_model, &ExcludedAppsModel::setQuery);
    connect(m_reload, &AppChooserReloadButton::reloadRequested, m_model, &ExcludedAppsModel::reloadCatalogs);
    connect(m_model, &ExcludedAppsModel::changed, this, &ExcludedAppsPane::rebuild);
    connect(m_list, &AppRowListView::toggleRequested, this, [this](const QString& key, bool on) {
        // A row of the other excluded applications goes once it is let go of: readers are told.
        const auto other = std::find_if(m_sections.otherExcluded.begin(), m_sections.otherExcluded.end(),
                                        [&](const AppRowItem& item) { return item.key == key; });
        if (!on && other != m_sections.otherExcluded.end()) {
            // Noted before the edit, because a change signalled from within setExcluded() would
            // already run rebuild(). The name is kept along with the key, as the row it came from
            // will be gone when it is announced.
            m_lettingGo.insert(key, other->name);
        }
        m_model->setExcluded(key, on);
    });
    // The signals report changes alone, so the first state has to be drawn here.
    rebuild();
}

// The model is a child object and is deleted by the base class, where its own destructor stops the
// running catalog if the pane was still on screen.
ExcludedAppsPane::~ExcludedAppsPane() = default;

bool ExcludedAppsPane::showsHeader(int section) const {
    const std::vector<QString> titles = sectionTitles();
    // The range is checked before the title is indexed; a negative row means that the header is
    // not in the list.
    return section >= 0 && section < 3 && m_rows->headerRow(titles[size_t(section)]) >= 0;
}

void ExcludedAppsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window also sends a show event. hideEvent() did not report the
    // minimising, so the model still counts as on screen and ignores this call.
    m_model->appeared();
}

void ExcludedAppsPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window is still open; a hidden or closed one is not.
    if (!event->spontaneous()) {
        m_model->disappeared();
    }
}

void ExcludedAppsPane::rebuild() {
    const std::optional<QString>& error = m_settings.lastWriteError();
    if (error) {
        m_banner->setMessage(*error);
    }
    m_bannerBox->setVisible(error.has_value());
    // Off until the stored settings have been read; the model's changed() on loading brings the
    // pane back here to turn it on.
    m_list->setEnabled(m_model->takesEdits());

    // Assigned before setEntries(), which is given pointers to the three lists inside this member.
    m_sections = m_model->sections();
    const std::vector<QString> titles = sectionTitles();
    m_rows->setEntries(AppRowListModel::sectioned(
        {{titles[0], &m_sections.running}, {titles[1], &m_sections.otherExcluded}, {titles[2], &m_sections.searchResults}}));
    // A key that still has a row, for example because its application is running and appears in
    // the first section, stays noted for a later rebuild. One without a row is announced once and
    // erased; erase() returns the next entry, so the iterator advances in the other branch alone.
    for (auto it = m_lettingGo.begin(); it != m_lettingGo.end();) {
        if (m_rows->rowOf(it.key()) < 0) {
            A11y::announce(this, loc("「%1」は除外しません").arg(it.value()));
            it = m_lettingGo.erase(it);
        } else {
            ++it;
        }
    }
    if (m_rows->rowCount() == 0) {
        // The text comes before the placing, because the height is taken from the size hint, which
        // depends on it.
        m_empty->setText(m_model->emptyText());
        placeEmptyState();
        m_empty->show();
    } else {
        m_empty->hide();
    }
    // A list with no row has no row for the keys: readers hear why with it.
    m_list->setAccessibleDescription(m_rows->rowCount() == 0 ? m_model->emptyText() : QString());
}

void ExcludedAppsPane::placeEmptyState() {
    const AppRowListView::Insets& insets = m_list->insets();
    // Follows the narrower of the viewport and the list's column. With a side inset of 14 and a
    // maximum of 560, a viewport of 800 gives 560 - 28 = 532; one of 20 gives -8, which the max
    // below turns into 0.
    const int width = std::min(m_list->viewport()->width(), insets.maxWidth) - 2 * insets.side;
    m_empty->setGeometry(insets.side, insets.top, std::max(0, width), m_empty->sizeHint().height());
}

void ExcludedAppsPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeEmptyState();
}

bool ExcludedAppsPane::eventFilter(QObject* watched, QEvent* event) {
    // Just watches: the event is passed on to the base class and still reaches the viewport.
    if (event->type() == QEvent::Resize && watched == m_list->viewport()) {
        placeEmptyState();
    }
    return QWidget::eventFilter(watched, event);
}

void ExcludedAppsPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Qt paints a parent before its children, so this fill lies behind all the controls.
    painter.fillRect(rect(), LurelColors::darkCanvas);
}

} // namespace tessarune
