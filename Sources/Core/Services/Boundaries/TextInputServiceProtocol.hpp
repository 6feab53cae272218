#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Types text into the frontmost application; throws when it cannot.
// Called on the main thread; operations resume there.
class TextInputServiceProtocol {
public:
    virtual ~TextInputServiceProtocol() = default;

    virtual QCoro::Task<> input(QString text) = 0;
};

} // namespace tessarune
