#pragma once

#include "Platform/DesktopAppIndex.hpp"

#include <QString>
#include <QStringView>

#include <optional>

namespace tessarune {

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

} // namespace AppIdentity

} // namespace tessarune
