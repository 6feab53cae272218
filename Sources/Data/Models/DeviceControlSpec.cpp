/*
 * Converts a device operation to and from JSON, hashes it, and tells which operations need a
 * Bluetooth address.
 */
#include "Data/Models/DeviceControlSpec.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

// Neither JSON method consults this, so a connect operation without an address is read and written
// like any other.
bool DeviceControlSpec::requiresBTAddress() const {
    switch (op) {
    case DeviceOp::connect:
    case DeviceOp::disconnect:
    case DeviceOp::toggle:
    case DeviceOp::connectAndRouteOutput:
        return true;
    case DeviceOp::routeOutput:
    case DeviceOp::routeInput:
        return false;
    }
    return false;
}

JsonValue DeviceControlSpec::toJson() const {
    JsonValue object{{"name", jsonString(name)}};
    putOptional(object, "btAddress", btAddress);
    object["op"] = jsonEnum(op);
    return object;
}

DeviceControlSpec DeviceControlSpec::fromJson(const JsonReader& reader) {
    DeviceControlSpec spec;
    spec.name = reader.string("name");
    spec.btAddress = reader.optString("btAddress");
    spec.op = reader.enumeration<DeviceOp>("op");
    return spec;
}

size_t qHash(const DeviceControlSpec& spec, size_t seed) noexcept {
    // Works from the inside out: name, then address, then operation, with nfcHash matching the
    // canonical comparison in operator==.
    return qHash(spec.op, nfcHash(spec.btAddress, nfcHash(spec.name, seed)));
}

} // namespace tessarune
