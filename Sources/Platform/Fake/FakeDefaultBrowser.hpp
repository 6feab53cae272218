#pragma once

#include "Platform/DefaultBrowser.hpp"

namespace tessarune {

// Answers the scripted id.
class FakeDefaultBrowser final : public DefaultBrowser {
public:
    std::optional<QString> scriptedID;
    int askedCount = 0;

    QCoro::Task<std::optional<QString>> defaultBrowserID() override {
        ++askedCount;
        std::optional<QString> answer = scriptedID; // g++ 12 moves from a member named in co_return
        co_return answer;
    }
};

} // namespace tessarune
