#pragma once

#include "Utilities/TextNormalization.hpp"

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

    // Names and addresses compare by canonical equivalence.
    friend bool operator==(const SelectableDevice& a, const SelectableDevice& b) {
        return nfcEquals(a.name, b.name) && nfcEquals(a.btAddress, b.btAddress) && a.isOutput == b.isOutput &&
               a.isInput == b.isInput;
    }
};

inline size_t qHash(const SelectableDevice& device, size_t seed = 0) noexcept {
    return qHashMulti(nfcHash(device.btAddress, nfcHash(device.name, seed)), device.isOutput, device.isInput);
}

} // namespace tessarune
