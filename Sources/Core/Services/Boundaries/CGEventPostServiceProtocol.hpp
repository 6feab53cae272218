#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/PostTarget.hpp"

#include <qcoro/qcorotask.h>

namespace tessarune {

// Posts the key-down and key-up events of a combination to an application; throws when it cannot.
// Called on the main thread; operations resume there.
class CGEventPostServiceProtocol {
public:
    virtual ~CGEventPostServiceProtocol() = default;

    virtual QCoro::Task<> post(KeyCombo combo, PostTarget target) = 0;
};

} // namespace tessarune
