#pragma once

#include "TessaruneApp/AppServices.hpp"

#include <memory>

namespace tessarune {
class ProcessRunner;
}

namespace tessarune::test {

// The application-wide services for tests, made once per process: a preferences service that stops
// the test on any call, a manual update channel with a placeholder release page, the rest as live.
const AppServices& testAppServices(std::shared_ptr<ProcessRunner> processes);

} // namespace tessarune::test
