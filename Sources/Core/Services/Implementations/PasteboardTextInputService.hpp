#pragma once

#include "Core/Services/Boundaries/TextInputServiceProtocol.hpp"
#include "Platform/ClipboardAccess.hpp"
#include "Platform/KeyEventPoster.hpp"

#include <memory>

namespace tessarune {

// Types a text by putting it on the clipboard and pressing Command-V in the focused window. The
// clipboard keeps the text afterwards; what it held before is not restored.
class PasteboardTextInputService final : public TextInputServiceProtocol {
public:
    PasteboardTextInputService(std::shared_ptr<ClipboardAccess> clipboard, std::shared_ptr<KeyEventPoster> poster);

    // Throws KeyComboError when the paste cannot be posted (the clipboard is already replaced then).
    QCoro::Task<> input(QString text) override;

private:
    std::shared_ptr<ClipboardAccess> m_clipboard;
    std::shared_ptr<KeyEventPoster> m_poster;
};

} // namespace tessarune
