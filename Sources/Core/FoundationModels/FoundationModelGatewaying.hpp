#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

// The on-device language model: whether it can be used, and one prompt turned into its answer.
class FoundationModelGatewaying {
public:
    virtual ~FoundationModelGatewaying() = default;

    // May be asked from any thread.
    virtual bool isAvailable() const = 0;
    // Each call starts without context from earlier calls; the answer comes back unchanged.
    // Throws FoundationModelGatewayError::unavailable when the model cannot be used, and passes the
    // model's own errors on unchanged. Called on the main thread; resumes there.
    virtual QCoro::Task<QString> generate(QString prompt) = 0;
};

} // namespace tessarune
