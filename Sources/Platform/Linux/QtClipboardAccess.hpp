#pragma once

#include "Platform/ClipboardAccess.hpp"

namespace tessarune {

// The desktop clipboard through QClipboard (needs a QGuiApplication).
class QtClipboardAccess final : public ClipboardAccess {
public:
    std::optional<QString> text() const override;
    void setText(const QString& text) override;
    void setSelectionText(const QString& text) override;
};

} // namespace tessarune
