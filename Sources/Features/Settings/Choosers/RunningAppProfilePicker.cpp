#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace tessarune {

namespace {

QLabel* addedMark(QWidget* parent) {
    auto* label = new QLabel(loc("追加済み"), parent);
    label->setFont(Typography::font(TextSize::hint));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.4));
    label->setPalette(palette);
    return label;
}

} // namespace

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

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    constexpr int listHeight = 260;
    m_scroll->setFixedHeight(listHeight);
    // The list sits on the picker's own background.
    QPalette surface = m_scroll->palette();
    surface.setColor(QPalette::Window, LurelColors::darkElevated);
    m_scroll->setPalette(surface);
    m_scroll->viewport()->setPalette(surface);
    m_scroll->viewport()->setAutoFillBackground(true);
    auto* content = new QWidget;
    content->setPalette(surface);
    content->setAutoFillBackground(true);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(Insets::none);
    m_list->setSpacing(Gap::row);
    m_runningHeader = new AppChooserSectionHeader(loc("開いているアプリ"), std::nullopt, content);
    m_installedHeader = new AppChooserSectionHeader(loc("すべてのアプリ"), std::nullopt, content);
    m_empty = new QLabel(content);
    m_empty->setFont(Typography::font(TextSize::label));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setContentsMargins(Insets::compactEmptyState);
    QPalette palette = m_empty->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.45));
    m_empty->setPalette(palette);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll);

    connect(m_search, &SearchField::textChanged, this, &RunningAppProfilePicker::rebuild);
    connect(m_reload, &AppChooserReloadButton::reloadRequested, this, [this] {
        m_running.refresh();
        m_installed.refresh();
    });
    connect(&m_running, &RunningAppCatalog::appsChanged, this, &RunningAppProfilePicker::rebuild);
    connect(&m_installed, &AppCatalog::appsChanged, this, &RunningAppProfilePicker::rebuild);
    m_keys = new AppRowKeys(
        m_search->lineEdit(), m_scroll, [this] { return AppRowKeys::rowsIn(m_list); },
        [this](AppChooserRow* row) {
            const AppRowItem picked = row->item(); // copied before the host closes the picker
            emit this->picked(picked.key, picked.name);
        },
        this);
    rebuild();
}

RunningAppProfilePicker::~RunningAppProfilePicker() {
    if (m_started) {
        m_running.stop();
    }
}

void RunningAppProfilePicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened to pick an application: typing right away searches.
    m_search->lineEdit()->setFocus(Qt::PopupFocusReason);
    if (!m_started) {
        m_started = true;
        m_running.start();
        m_installed.loadIfNeeded();
    }
}

void RunningAppProfilePicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_started && !event->spontaneous()) {
        m_started = false;
        m_running.stop();
    }
}

AppChooserRow* RunningAppProfilePicker::rowFor(const AppRowItem& item) {
    AppChooserRow* row = m_rows.value(item.key, nullptr);
    if (row == nullptr) {
        row = new AppChooserRow(item, m_icons, true, m_scroll->widget());
        const QString key = item.key;
        connect(row, &AppChooserRow::tapped, this, [this, row] {
            // The host closes the picker on a pick; copy what is reported before anyone hears of it.
            const AppRowItem picked = row->item();
            emit this->picked(picked.key, picked.name);
        });
        m_rows.insert(key, row);
    } else if (row->item() != item) {
        row->setItem(item);
    }
    const bool marked = row->trailing() != nullptr;
    if (item.isOn != marked) {
        row->setTrailing(item.isOn ? addedMark(row) : nullptr);
    }
    return row;
}

void RunningAppProfilePicker::rebuild() {
    const QString query = m_search->text();
    m_runningRows = AppChooserModel::profileCandidates(m_running.apps(), m_existing, query);
    m_installedRows = AppChooserModel::installedCandidates(m_running.apps(), m_installed.filtered(query), m_existing, query);

    // Take everything out of the list, then put back what this query shows; rows stay alive by key.
    while (m_list->count() > 0) {
        QLayoutItem* item = m_list->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
        }
        delete item;
    }
    m_runningHeader->hide();
    m_installedHeader->hide();
    m_empty->hide();
    QSet<QString> shown;
    auto addSection = [&](AppChooserSectionHeader* header, const std::vector<AppRowItem>& rows) {
        if (rows.empty()) {
            return;
        }
        m_list->addWidget(header);
        header->show();
        for (const AppRowItem& item : rows) {
            AppChooserRow* row = rowFor(item);
            m_list->addWidget(row);
            row->show();
            shown.insert(item.key);
        }
    };
    addSection(m_runningHeader, m_runningRows);
    addSection(m_installedHeader, m_installedRows);
    if (m_runningRows.empty() && m_installedRows.empty()) {
        m_empty->setText(AppChooserModel::profilePickerEmptyText(query));
        m_list->addWidget(m_empty);
        m_empty->show();
    }
    m_list->addStretch(1);
    if (m_keys) {
        m_keys->refresh();
    }
    // Rows of applications that neither catalog lists any more are let go.
    QSet<QString> known;
    for (const RunningApp& app : m_running.apps()) {
        known.insert(app.key);
    }
    for (const InstalledApp& app : m_installed.apps()) {
        known.insert(app.bundleID);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!shown.contains(it.key()) && !known.contains(it.key())) {
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
}

void RunningAppProfilePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LurelColors::darkElevated);
}

} // namespace tessarune
