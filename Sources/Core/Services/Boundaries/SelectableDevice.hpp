#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace tessarune {

// A Bluetooth or audio device that a device action can name, as offered to the pickers.
struct SelectableDevice {
    QString name;
    std::optional<QString> btAddress; // absent for an audio device known only by name
    bool isOutput = false;
    bool isInput = false;

    // The Bluetooth address, else "audio:" and the name.
    QString id() const { return btAddress ? *btAddress : QStringLiteral("audio:") + name; }

    friend bool operator==(const SelectableDevice&, const SelectableDevice&) = default;
};

inline size_t qHash(const SelectableDevice& device, size_t seed = 0) noexcept {
    return qHashMulti(seed, device.name, device.btAddress.has_value(), device.btAddress.value_or(QString()),
                      device.isOutput, device.isInput);
}

} // namespace tessarune
