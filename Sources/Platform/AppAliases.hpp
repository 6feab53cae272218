#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

// The applications the desktop names as its defaults; absent where it names none or cannot be asked.
struct DesktopDefaults {
    std::optional<QString> webBrowser;  // desktop-entry id
    std::optional<QString> fileManager; // desktop-entry id

    bool operator==(const DesktopDefaults&) const = default;
};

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

    // Whether the application named by this macOS id is whichever the desktop has in its place (its
    // browser, file manager or settings), so that it is stored as named and looked up when used.
    static bool followsDesktop(const QString& bundleID);
    // The installed application that stands in for `id` when no installed entry has that id: for
    // the other platform's browser, file manager and system settings (named by their macOS id or by
    // one of their Linux ids), the desktop's default browser or file manager when it is installed,
    // else the first installed of the usual ones; for the settings, the first installed settings
    // application. Absent for every other id and when none is installed.
    static std::optional<QString> standIn(const QString& id, const DesktopDefaults& defaults,
                                          const std::function<bool(const QString&)>& installed);
};

} // namespace tessarune
