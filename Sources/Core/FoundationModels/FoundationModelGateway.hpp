#pragma once

#include "Core/FoundationModels/FoundationModelGatewaying.hpp"

namespace tessarune {

// This platform offers no on-device language model: the gateway is never available and every
// generation fails with `unavailable` before anything else happens.
class FoundationModelGateway final : public FoundationModelGatewaying {
public:
    bool isAvailable() const override;
    QCoro::Task<QString> generate(QString prompt) override;
};

} // namespace tessarune
