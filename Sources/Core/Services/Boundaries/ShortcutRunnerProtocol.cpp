/*
 * Forwards the one-argument run to the virtual overload with passClipboard false.
 */
#include "Core/Services/Boundaries/ShortcutRunnerProtocol.hpp"

namespace tessarune {

QCoro::Task<> ShortcutRunnerProtocol::run(QString name) {
    co_await run(std::move(name), false);
}

} // namespace tessarune
