#pragma once

#include "Data/Models/DeviceOp.hpp"
#include "Utilities/JsonForward.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QString>

#include <optional>

namespace tessarune {

// One device operation with the device it acts on.
struct DeviceControlSpec {
    QString name; // audio routing finds the device by this name
    std::optional<QString> btAddress;
    DeviceOp op = DeviceOp::connect;

    // The operations that reach the Bluetooth device itself.
    bool requiresBTAddress() const;

    JsonValue toJson() const;
    static DeviceControlSpec fromJson(const JsonReader& reader);

    // Names and addresses compare by canonical equivalence.
    friend bool operator==(const DeviceControlSpec& a, const DeviceControlSpec& b) {
        return nfcEquals(a.name, b.name) && nfcEquals(a.btAddress, b.btAddress) && a.op == b.op;
    }
};

size_t qHash(const DeviceControlSpec& spec, size_t seed = 0) noexcept;

} // namespace tessarune
