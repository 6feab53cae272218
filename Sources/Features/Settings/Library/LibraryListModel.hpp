#pragma once

#include "Data/Models/GlobalLibrary.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

class DesktopAppIndex;

// One row of a library list: a saved trigger, a saved action, or the header of a group of saved
// actions (absent name: the ungrouped one).
struct LibraryListEntry {
    enum class Kind { trigger, action, header };
    Kind kind = Kind::action;
    QUuid id;                     // trigger and action rows
    std::optional<QString> group; // header: its group
    int count = 0;                // header: the actions under it
    int index = -1;               // trigger and action rows: the entry's place in its list of the library

    // The row's identity across publishes.
    QString key() const;
};

// One section of the library pane as a list model over the controller's snapshot: the saved
// triggers, or the saved actions under their group headers (no header at all while no action has a
// group). A new snapshot is applied as row-level changes, so selection, hover and scroll survive it.
class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Section { triggers, actions };
    enum Role { KindRole = Qt::UserRole + 1, IdRole, GroupRole, CountRole };

    // `apps` names the applications that saved actions open (none: their identifiers).
    LibraryListModel(Section section, DesktopAppIndex* apps, QObject* parent = nullptr);

    // The snapshot is kept as shared, never copied.
    void setLibrary(std::shared_ptr<const GlobalLibrary> library);
    void setLibrary(const GlobalLibrary& library);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Section section() const { return m_section; }
    const LibraryListEntry& entry(int row) const { return m_entries[size_t(row)]; }
    // The entry of a trigger or action row as the snapshot holds it; null for other rows.
    const SavedTrigger* trigger(int row) const;
    const SavedAction* action(int row) const;
    // What a trigger or action row shows (computed when asked: only rows on screen are asked).
    LibraryRowContent content(int row) const;
    // The row of a trigger or action, or of a group's header; -1 when it is not listed.
    int rowOf(const QUuid& id) const;
    int headerRow(const std::optional<QString>& group) const;
    int headerCount() const { return int(m_rowByHeader.size()); }
    // The distinct group keys in order of first appearance (what the move-to-group menu lists).
    const std::vector<QString>& groups() const { return m_groups; }
    // What a screen reader reads for a row.
    QString spokenText(int row) const;

private:
    std::vector<LibraryListEntry> entriesOf(const GlobalLibrary& library) const;
    void reindex();
    bool sameContent(const LibraryListEntry& old, const GlobalLibrary& oldLibrary, const LibraryListEntry& now,
                     const GlobalLibrary& library) const;

    Section m_section;
    DesktopAppIndex* m_apps;
    std::shared_ptr<const GlobalLibrary> m_library = std::make_shared<const GlobalLibrary>(); // what the rows show
    std::vector<LibraryListEntry> m_entries;
    std::vector<QString> m_groups;
    QHash<QUuid, int> m_rowById;
    QHash<QString, int> m_rowByHeader; // by key
};

} // namespace tessarune
