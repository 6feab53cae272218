#pragma once

#include "Features/Settings/Choosers/AppChooserModel.hpp"
#include "Platform/DesktopEntry.hpp"

#include <QString>

#include <ostream>

// Readable failure messages for Qt text (found by argument-dependent lookup on QString).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tessarune::test {

// A shown desktop entry with its file under /apps and its id as icon name.
inline DesktopEntry appEntry(const QString& id, const QString& name, bool noDisplay = false) {
    DesktopEntry entry;
    entry.id = id;
    entry.name = name;
    entry.noDisplay = noDisplay;
    entry.filePath = QStringLiteral("/apps/") + id + QStringLiteral(".desktop");
    entry.icon = id;
    return entry;
}

// The keys of chooser rows, in order.
inline QStringList rowKeys(const std::vector<AppRowItem>& rows) {
    QStringList out;
    for (const auto& row : rows) {
        out.append(row.key);
    }
    return out;
}

} // namespace tessarune::test
