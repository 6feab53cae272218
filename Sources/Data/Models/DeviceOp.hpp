#pragma once

#include "Utilities/EnumText.hpp"

#include <QHashFunctions>

namespace tessarune {

// A Bluetooth or audio-routing operation on one device.
// Stored as the case name; enumFromText<DeviceOp> matches it exactly.
enum class DeviceOp {
    connect,
    disconnect,
    toggle,
    connectAndRouteOutput,
    routeOutput,
    routeInput,
};

template <>
struct EnumText<DeviceOp> {
    static constexpr std::array table{
        std::pair{DeviceOp::connect, std::string_view("connect")},
        std::pair{DeviceOp::disconnect, std::string_view("disconnect")},
        std::pair{DeviceOp::toggle, std::string_view("toggle")},
        std::pair{DeviceOp::connectAndRouteOutput, std::string_view("connectAndRouteOutput")},
        std::pair{DeviceOp::routeOutput, std::string_view("routeOutput")},
        std::pair{DeviceOp::routeInput, std::string_view("routeInput")},
    };
};

inline size_t qHash(DeviceOp value, size_t seed = 0) noexcept {
    return ::qHash(caseIndex(value), seed);
}

} // namespace tessarune
