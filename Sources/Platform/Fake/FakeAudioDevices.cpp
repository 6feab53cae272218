/*
 * Replies come from scripted data, and a default change is recorded even when the scripted status
 * is a failure.
 */
#include "Platform/Fake/FakeAudioDevices.hpp"

#include <algorithm>

namespace tessarune {

QCoro::Task<std::vector<AudioDevice>> FakeAudioDevices::devices() {
    std::vector<AudioDevice> answer;
    if (!listings.empty()) {
        // With two listings, the first three calls read indexes 0, 1 and 1.
        answer = listings[std::min<size_t>(size_t(listingCount), listings.size() - 1)];
    }
    ++listingCount;
    co_return answer;
}

QCoro::Task<int> FakeAudioDevices::makeDefault(QString id, AudioDirection direction) {
    defaultsSet.emplace_back(id, direction);
    const int answer = status;
    co_return answer;
}

} // namespace tessarune
