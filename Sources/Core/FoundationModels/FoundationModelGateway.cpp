#include "Core/FoundationModels/FoundationModelGateway.hpp"

#include "Core/FoundationModels/FoundationModelGatewayError.hpp"

namespace tessarune {

bool FoundationModelGateway::isAvailable() const {
    return false;
}

QCoro::Task<QString> FoundationModelGateway::generate(QString /*prompt*/) {
    throw FoundationModelGatewayError::unavailable();
    // Never reached; makes this a coroutine, so the error reaches the caller through the await.
    co_return QString();
}

} // namespace tessarune
