#pragma once

#include "Core/Services/Boundaries/TextInputServiceProtocol.hpp"
#include "Data/Models/KeyCombo.hpp"
#include "Platform/ClipboardAccess.hpp"
#include "Platform/KeyEventPoster.hpp"

#include <QStringList>

#include <memory>

namespace tessarune {

class DesktopAppIndex;
class WindowSystem;

// Types a text by putting it on the clipboard and the primary selection, then pressing the paste
// combination of the window in front: Shift+Insert in a terminal emulator (where Ctrl+V is a key of
// its own), Command-V elsewhere. The clipboard keeps the text afterwards; what it held before is not
// restored.
class PasteboardTextInputService final : public TextInputServiceProtocol {
public:
    PasteboardTextInputService(std::shared_ptr<ClipboardAccess> clipboard, std::shared_ptr<KeyEventPoster> poster,
                               std::shared_ptr<WindowSystem> windows, std::shared_ptr<DesktopAppIndex> applications);

    // Throws KeyComboError when the paste cannot be posted (the clipboard is already replaced then).
    QCoro::Task<> input(QString text) override;

    // The paste combination of a window: Shift+Insert when its desktop entry's categories name a
    // terminal emulator or its class (instance or class name) is a known terminal's, else Command-V.
    // `categories` is empty when no entry matches the window.
    static KeyCombo pasteCombo(const QStringList& categories, const QString& wmInstance, const QString& wmClass);

private:
    KeyCombo pasteComboOfFrontWindow();

    std::shared_ptr<ClipboardAccess> m_clipboard;
    std::shared_ptr<KeyEventPoster> m_poster;
    std::shared_ptr<WindowSystem> m_windows;
    std::shared_ptr<DesktopAppIndex> m_applications;
};

} // namespace tessarune
