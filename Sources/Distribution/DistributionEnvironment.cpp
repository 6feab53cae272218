/*
 * Detects a sandbox by the variable's presence alone, so even an empty value counts.
 */
#include "Distribution/DistributionEnvironment.hpp"

#include <QtGlobal>

namespace tessarune {

bool DirectDistribution::isSandboxed() const {
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

} // namespace tessarune
