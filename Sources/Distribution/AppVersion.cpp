/*
 * Pairs each build-time text with a fallback, kept in functions that take the text as an argument
 * so that both cases can be reached whatever the build defines.
 */
#include "Distribution/AppVersion.hpp"

#include "TessaruneVersion.hpp"

namespace tessarune::AppVersion {

QString shortVersionOr(const QString& configured) {
    return configured.isEmpty() ? QStringLiteral("1.0.0") : configured;
}

QString buildOr(const QString& configured) {
    return configured.isEmpty() ? QStringLiteral("1") : configured;
}

QString shortVersion() {
    return shortVersionOr(QString::fromUtf8(TESSARUNE_VERSION));
}

QString build() {
    return buildOr(QString::fromUtf8(TESSARUNE_BUILD));
}

} // namespace tessarune::AppVersion
