#pragma once

#include "Platform/AudioDevices.hpp"
#include "Platform/ProcessRunner.hpp"

#include <QByteArray>

#include <optional>

namespace tessarune {

// Audio devices of PulseAudio or PipeWire through `pactl`: sinks are outputs, sources that are no
// sink's monitor are inputs; a sink and a source of one card with the same description are one
// device. The default is set with `pactl set-default-sink|set-default-source <name>`.
class PactlAudioDevices final : public AudioDevices {
public:
    static constexpr std::chrono::milliseconds timeLimit{5000};

    // Without a program: pactl found in PATH at each call.
    explicit PactlAudioDevices(ProcessRunner& runner, QString program = {});

    QCoro::Task<std::vector<AudioDevice>> devices() override;
    // -1 when pactl is missing, cannot be started or gives no answer in time; else its exit status.
    QCoro::Task<int> makeDefault(QString id, AudioDirection direction) override;

    // The devices of `pactl --format=json list sinks` and `... list sources` output; absent when
    // either is not a JSON array.
    static std::optional<std::vector<AudioDevice>> parse(const QByteArray& sinksJson, const QByteArray& sourcesJson);

private:
    QString program() const;

    ProcessRunner& m_runner;
    QString m_program;
};

} // namespace tessarune
