#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tessarune {

// Applications that stored data and starter content name by their macOS bundle identifier, with the
// desktop-entry ids of the same application on Linux, most common first (none where it does not
// exist there). Everything stored from or compared with the running system uses the Linux ids.
class AppAliases {
public:
    AppAliases() = delete;

    // Empty for an identifier without Linux counterpart or not in the table.
    static const std::vector<QString>& linuxIDs(const QString& bundleID);
    // The macOS identifier that a desktop-entry id stands for, when the table has it.
    static std::optional<QString> bundleID(const QString& linuxID);
};

} // namespace tessarune
