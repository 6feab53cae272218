#pragma once

#include "Platform/DesktopAppIndex.hpp"

#include <QString>
#include <QStringView>

#include <optional>

namespace tessarune {

class WindowSystem;

// The one text that names an application: its desktop-entry id, or "exec:" + its executable's path
// when it has none.
namespace AppIdentity {

inline constexpr QStringView executablePrefix = DesktopAppIndex::executablePrefix;

// A non-empty id wins; else a non-empty executable path behind the prefix; else absent.
std::optional<QString> key(const std::optional<QString>& bundleID, const std::optional<QString>& executablePath);
// The path behind the prefix (possibly empty); absent for any other key. The prefix test is
// case-sensitive.
std::optional<QString> executablePath(const QString& key);
// The executable's file name for an "exec:" key, else the key itself; never empty unless the key is.
QString displayName(const QString& key);
// The key of the application whose window is active now; absent when none is.
std::optional<QString> frontmostKey(WindowSystem& windows, DesktopAppIndex& index);

} // namespace AppIdentity

} // namespace tessarune
