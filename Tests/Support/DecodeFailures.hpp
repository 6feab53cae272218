#pragma once

#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tessarune::test {

// One stored form that must fail to read, with the error kind and key path it must report.
struct DecodeFailure {
    const char* json;
    DecodeError::Kind kind;
    const char* path;
};

// Reads each case's JSON with `read` and checks that it fails with the expected kind and path.
template <class Read> void expectDecodeFailures(const std::vector<DecodeFailure>& cases, Read&& read) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const JsonValue doc = parseJson(QByteArray(c.json));
        try {
            read(JsonReader(doc));
            ADD_FAILURE() << "read succeeded";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.pathText(), QString::fromLatin1(c.path));
        }
    }
}

} // namespace tessarune::test
