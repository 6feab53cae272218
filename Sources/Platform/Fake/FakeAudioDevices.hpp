#pragma once

#include "Platform/AudioDevices.hpp"

#include <utility>
#include <vector>

namespace tessarune {

// Scripted audio devices. The n-th listing answers `listings[n]`, the last one once they run out
// (none: no devices); each default that is set is recorded and answered with `status`.
class FakeAudioDevices final : public AudioDevices {
public:
    QCoro::Task<std::vector<AudioDevice>> devices() override;
    QCoro::Task<int> makeDefault(QString id, AudioDirection direction) override;

    std::vector<std::vector<AudioDevice>> listings;
    int status = 0;

    int listingCount = 0;
    std::vector<std::pair<QString, AudioDirection>> defaultsSet;
};

} // namespace tessarune
