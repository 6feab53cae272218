#include "Features/Settings/Panes/ExcludedAppsPane.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Panes/ExcludedAppsModel.hpp"
#include "Utilities/Localization.hpp"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <mutex>

namespace tessarune {

namespace {

constexpr int headerMaxWidth = 594;
constexpr int listMaxWidth = 560;

// A column limited to `maxWidth`, kept at the leading edge of the full width.
QWidget* leadingColumn(QWidget* content, int maxWidth, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);
    content->setMaximumWidth(maxWidth);
    layout->addWidget(content, 1);
    layout->addStretch(0);
    return holder;
}

// The scroll area of the rows, read as the list it shows rather than as an unnamed filler.
class AppRowList final : public QScrollArea {
public:
    explicit AppRowList(QWidget* parent) : QScrollArea(parent) {
        static std::once_flag installed;
        std::call_once(installed, [] {
            QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
                auto* list = dynamic_cast<AppRowList*>(object);
                return list != nullptr ? new QAccessibleWidget(list, QAccessible::List) : nullptr;
            });
        });
    }
};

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

    m_scroll = new AppRowList(this);
    m_scroll->setAccessibleName(loc("除外するアプリ"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    auto* viewport = new QWidget;
    auto* viewportLayout = new QVBoxLayout(viewport);
    viewportLayout->setContentsMargins(Insets::none);
    auto* content = new QWidget(viewport);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(Insets::appList);
    m_list->setSpacing(Gap::row);
    viewportLayout->addWidget(leadingColumn(content, listMaxWidth, viewport));
    viewportLayout->addStretch(1);
    m_headers[0] = new AppChooserSectionHeader(loc("開いているアプリ"), std::nullopt, content);
    m_headers[1] = new AppChooserSectionHeader(loc("その他の除外中"), std::nullopt, content);
    m_headers[2] = new AppChooserSectionHeader(loc("すべてのアプリ"), std::nullopt, content);
    m_empty = new ResultEmptyState(QStringLiteral("questionmark.app.dashed"), 24, 40,
                                   ResultEmptyState::Look{11.5, 0.45, 8}, content);
    m_scroll->setWidget(viewport);
    // The list lies on the pane's own background.
    m_scroll->viewport()->setAutoFillBackground(false);
    viewport->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    connect(m_search, &SearchField::textChanged, m_model, &ExcludedAppsModel::setQuery);
    connect(m_reload, &AppChooserReloadButton::reloadRequested, m_model, &ExcludedAppsModel::reloadCatalogs);
    connect(m_model, &ExcludedAppsModel::changed, this, &ExcludedAppsPane::rebuild);
    m_keys = new AppRowKeys(
        m_search->lineEdit(), m_scroll, [this] { return AppRowKeys::rowsIn(m_list); },
        [](AppChooserRow* row) {
            if (auto* toggle = qobject_cast<AppChooserToggle*>(row->trailing())) {
                toggle->click(); // as a click on its switch: nothing while the switches take no edits
            }
        },
        this);
    rebuild();
}

ExcludedAppsPane::~ExcludedAppsPane() = default;

AppChooserToggle* ExcludedAppsPane::toggle(const QString& key) const {
    AppChooserRow* found = row(key);
    return found != nullptr ? qobject_cast<AppChooserToggle*>(found->trailing()) : nullptr;
}

AppChooserSectionHeader* ExcludedAppsPane::header(int section) const {
    return section >= 0 && section < 3 ? m_headers[section] : nullptr;
}

void ExcludedAppsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appeared();
}

void ExcludedAppsPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window is still open; a hidden or closed one is not.
    if (!event->spontaneous()) {
        m_model->disappeared();
    }
}

AppChooserRow* ExcludedAppsPane::rowFor(const AppRowItem& item) {
    AppChooserRow* row = m_rows.value(item.key, nullptr);
    if (row == nullptr) {
        row = new AppChooserRow(item, m_icons, false, m_scroll->widget());
        auto* toggle = new AppChooserToggle(item.isOn, row);
        // The list is the rows' one Tab stop; Space there flips the current row's switch.
        toggle->setFocusPolicy(Qt::NoFocus);
        const QString key = item.key;
        connect(toggle, &AppChooserToggle::toggleRequested, m_model,
                [model = m_model, key](bool on) { model->setExcluded(key, on); });
        row->setTrailing(toggle);
        m_rows.insert(key, row);
    } else if (row->item() != item) {
        row->setItem(item);
    }
    if (auto* toggle = qobject_cast<AppChooserToggle*>(row->trailing())) {
        toggle->setOn(item.isOn);
    }
    return row;
}

void ExcludedAppsPane::rebuild() {
    const std::optional<QString>& error = m_settings.lastWriteError();
    if (error) {
        m_banner->setMessage(*error);
    }
    m_bannerBox->setVisible(error.has_value());
    m_scroll->setEnabled(m_model->takesEdits());

    m_sections = m_model->sections();
    // Take everything out of the list, then put back what this state shows; rows stay alive by key.
    while (m_list->count() > 0) {
        QLayoutItem* item = m_list->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
        }
        delete item;
    }
    for (AppChooserSectionHeader* header : m_headers) {
        header->hide();
    }
    m_empty->hide();
    QSet<QString> shown;
    const std::vector<AppRowItem>* lists[3] = {&m_sections.running, &m_sections.otherExcluded,
                                               &m_sections.searchResults};
    for (int section = 0; section < 3; ++section) {
        if (lists[section]->empty()) {
            continue;
        }
        m_list->addWidget(m_headers[section]);
        m_headers[section]->show();
        for (const AppRowItem& item : *lists[section]) {
            AppChooserRow* row = rowFor(item);
            m_list->addWidget(row);
            row->show();
            shown.insert(item.key);
        }
    }
    if (shown.isEmpty()) {
        m_empty->setText(m_model->emptyText());
        m_list->addWidget(m_empty);
        m_empty->show();
    }
    if (m_keys) {
        m_keys->refresh();
    }
    // Rows not shown now are let go; a row comes back as new when its application does.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!shown.contains(it.key())) {
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
}

void ExcludedAppsPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LurelColors::darkCanvas);
}

} // namespace tessarune
