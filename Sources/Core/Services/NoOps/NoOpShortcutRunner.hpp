#pragma once

#include "Core/Services/Boundaries/ShortcutRunnerProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpShortcutRunner final : public ShortcutRunnerProtocol {
public:
    using ShortcutRunnerProtocol::run;
    QCoro::Task<> run(QString, bool) override { co_return; }
    QCoro::Task<QStringList> list() override { co_return {}; }
    QCoro::Task<QStringList> folders() override { co_return {}; }
    QCoro::Task<QStringList> list(QString) override { co_return {}; }
};

} // namespace tessarune
