/*
 * Answers both permission questions from settable flags, granted unless a test changes them; only
 * posting queries are counted.
 */
#pragma once

#include "Platform/InputPermissions.hpp"

namespace tessarune {

class FakeInputPermissions final : public InputPermissions {
public:
    bool posting = true;
    bool listening = true;
    int postQueries = 0;

    bool canPostEvents() override {
        ++postQueries;
        return posting;
    }
    bool canListen() override { return listening; }
};

} // namespace tessarune
