#pragma once

#include "Platform/ClipboardAccess.hpp"

namespace tessarune {

// An in-memory clipboard; `content` absent means it holds no text.
class FakeClipboard final : public ClipboardAccess {
public:
    std::optional<QString> content;
    int writeCount = 0;

    std::optional<QString> text() const override { return content; }
    void setText(const QString& text) override {
        content = text;
        ++writeCount;
    }
};

} // namespace tessarune
