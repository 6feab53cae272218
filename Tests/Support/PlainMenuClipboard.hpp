#pragma once

#include "Features/Settings/MenuEditor/MenuClipboard.hpp"

#include <QString>

#include <optional>

namespace tessarune::test {

// The profile editor's clipboard as a test holds it: the content, and the name and number of the
// copy notices raised.
struct PlainMenuClipboard final : MenuClipboardKeeper {
    std::optional<MenuClipboard> content;
    std::optional<QString> noticeName;
    int notices = 0;

    const std::optional<MenuClipboard>& clipboard() const override { return content; }
    void setCopied(MenuClipboard copied, const QString& name) override {
        content = std::move(copied);
        noticeName = name;
        ++notices;
    }
};

} // namespace tessarune::test
