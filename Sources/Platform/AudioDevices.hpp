#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace tessarune {

enum class AudioDirection { output, input };

// One audio device as the user knows it. The system may key its two directions apart, so each
// direction the device has carries its own internal id (empty when the device lacks it).
struct AudioDevice {
    QString name; // the human-readable description
    QString outputId;
    QString inputId;

    bool hasOutput() const { return !outputId.isEmpty(); }
    bool hasInput() const { return !inputId.isEmpty(); }
    bool has(AudioDirection direction) const {
        return direction == AudioDirection::output ? hasOutput() : hasInput();
    }
    const QString& id(AudioDirection direction) const {
        return direction == AudioDirection::output ? outputId : inputId;
    }

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

// The system's audio devices and its default output and input.
// Called on the main thread; operations resume there.
class AudioDevices {
public:
    virtual ~AudioDevices() = default;

    // Every device in the system's order; empty when they cannot be read.
    virtual QCoro::Task<std::vector<AudioDevice>> devices() = 0;
    // Makes the device with that internal id the default of the direction.
    // Returns 0 on success, otherwise a failure status (never 0).
    virtual QCoro::Task<int> makeDefault(QString id, AudioDirection direction) = 0;
};

} // namespace tessarune
