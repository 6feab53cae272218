#pragma once

#include "Platform/ClipboardAccess.hpp"

namespace tessarune {

// An in-memory clipboard; `content` absent means it holds no text, `selection` the same for the
// primary selection.
class FakeClipboard final : public ClipboardAccess {
public:
    std::optional<QString> content;
    std::optional<QString> selection;
    int writeCount = 0;

    std::optional<QString> text() const override { return content; }
    void setText(const QString& text) override {
        content = text;
        ++writeCount;
    }
    void setSelectionText(const QString& text) override { selection = text; }
};

} // namespace tessarune
