/*
 * Reads a trigger's operation mode from JSON, with releaseOrClick standing in when absent.
 */
#include "Data/Models/OperationMode.hpp"

#include "Utilities/JsonReader.hpp"

namespace tessarune {

OperationMode readOperationMode(const JsonReader& object) {
    return object.optEnum<OperationMode>("operationMode").value_or(OperationMode::releaseOrClick);
}

} // namespace tessarune
