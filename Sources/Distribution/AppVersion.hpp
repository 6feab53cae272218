#pragma once

#include <QString>

namespace tessarune::AppVersion {

// The release version and the build number the build was made with; "1.0.0" and "1" when the build
// did not give them.
QString shortVersion();
QString build();

// The same with the texts given (empty means missing).
QString shortVersionOr(const QString& configured);
QString buildOr(const QString& configured);

} // namespace tessarune::AppVersion
