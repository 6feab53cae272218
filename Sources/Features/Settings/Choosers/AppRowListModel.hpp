#pragma once

#include "Features/Settings/Choosers/AppChooserModel.hpp"

#include <QAbstractListModel>
#include <QHash>

#include <vector>

namespace tessarune {

// One row of an application list: a section's header or an application.
struct AppListEntry {
    enum class Kind { header, app };
    Kind kind = Kind::app;
    QString title;   // header
    AppRowItem item; // app

    static AppListEntry header(QString title) { return {Kind::header, std::move(title), {}}; }
    static AppListEntry app(AppRowItem item) { return {Kind::app, {}, std::move(item)}; }
    // The row's identity across updates.
    QString key() const { return kind == Kind::header ? QStringLiteral("h:") + title : QStringLiteral("a:") + item.key; }
    bool operator==(const AppListEntry&) const = default;
};

// The rows of an application chooser's list as a list model: each non-empty section's header, then
// its applications. New rows are applied as row-level changes (only the differing middle is removed
// and inserted, content changes at the ends are updated in place), so the view keeps its hover,
// keyboard row and scroll across them. `checkable`: an application's isOn is its check state (a
// switch); otherwise isOn only marks it.
class AppRowListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, KeyRole, OnRole };
    struct Section {
        QString title;
        const std::vector<AppRowItem>* rows;
    };

    explicit AppRowListModel(bool checkable, QObject* parent = nullptr);

    // The sections in order; an empty one gets no header.
    static std::vector<AppListEntry> sectioned(const std::vector<Section>& sections);
    void setEntries(std::vector<AppListEntry> entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isCheckable() const { return m_checkable; }
    const AppListEntry& entry(int row) const { return m_entries[size_t(row)]; }
    bool isApp(int row) const { return row >= 0 && row < rowCount() && entry(row).kind == AppListEntry::Kind::app; }
    // The row of an application or of a section's header; -1 when not listed.
    int rowOf(const QString& appKey) const { return m_rows.value(QStringLiteral("a:") + appKey, -1); }
    int headerRow(const QString& title) const { return m_rows.value(QStringLiteral("h:") + title, -1); }

signals:
    // setEntries is done: every row is in its new place.
    void entriesApplied();

private:
    bool m_checkable;
    std::vector<AppListEntry> m_entries;
    QHash<QString, int> m_rows; // by entry key
};

} // namespace tessarune
