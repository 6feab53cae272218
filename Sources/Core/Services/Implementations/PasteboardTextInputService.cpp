/*
 * Enters text by putting it on the clipboard and pressing the paste shortcut of the window in
 * front. The shortcut depends on whether that window is a terminal, judged by its desktop entry's
 * categories and its window class. The text has to be in place before the keys are posted, because
 * the receiving application fetches it when it handles the paste.
 */
#include "Core/Services/Implementations/PasteboardTextInputService.hpp"

#include "Core/Services/Implementations/CGEventPostService.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/WindowSystem.hpp"

#include <algorithm>
#include <array>

namespace tessarune {

namespace {

// V with Command (Ctrl here, through the poster).
constexpr KeyCombo commandV{9, EventFlags::maskCommand};
// Insert sits where the Help key is.
constexpr KeyCombo shiftInsert{KeyCodeMap::helpKeyCode, EventFlags::maskShift};

// The window classes of known terminal emulators: they tell a terminal whose desktop entry is not
// found or does not say. Compared without case against both names of the class hint.
constexpr std::array<QStringView, 21> terminalClasses{
    u"xterm", u"uxterm", u"urxvt", u"rxvt", u"lxterminal", u"xfce4-terminal", u"gnome-terminal",
    u"gnome-terminal-server", u"konsole", u"alacritty", u"kitty", u"tilix", u"terminator",
    u"mate-terminal", u"qterminal", u"sakura", u"terminology", u"st-256color", u"guake", u"tilda",
    u"org.wezfurlong.wezterm",
};

// Compares whole names, not parts: "XTerm" matches "xterm", but "xterm-helper" does not.
bool isTerminalClass(const QString& name) {
    return std::any_of(terminalClasses.begin(), terminalClasses.end(),
                       [&](QStringView known) { return name.compare(known, Qt::CaseInsensitive) == 0; });
}

} // namespace

PasteboardTextInputService::PasteboardTextInputService(std::shared_ptr<ClipboardAccess> clipboard,
                                                       std::shared_ptr<KeyEventPoster> poster,
                                                       std::shared_ptr<WindowSystem> windows,
                                                       std::shared_ptr<DesktopAppIndex> applications)
    : m_clipboard(std::move(clipboard))
    , m_poster(std::move(poster))
    , m_windows(std::move(windows))
    , m_applications(std::move(applications)) {}

KeyCombo PasteboardTextInputService::pasteCombo(const QStringList& categories, const QString& wmInstance,
                                                const QString& wmClass) {
    // Any one sign is enough. A window without a desktop entry but with the class "XTerm" still
    // gets Shift+Insert, since terminals commonly pass Ctrl+V on to the program inside them.
    const bool terminal = categories.contains(QStringLiteral("TerminalEmulator"))
                          || isTerminalClass(wmInstance) || isTerminalClass(wmClass);
    return terminal ? shiftInsert : commandV;
}

KeyCombo PasteboardTextInputService::pasteComboOfFrontWindow() {
    const std::optional<WindowInfo> window = m_windows->activeWindow();
    if (!window) {
        return commandV;
    }
    QStringList categories;
    // A missing id or entry leaves the categories empty, so the window class alone decides.
    if (const std::optional<QString> id = m_applications->applicationOf(*window).desktopId) {
        if (const std::optional<DesktopEntry> entry = m_applications->entry(*id)) {
            categories = entry->categories;
        }
    }
    return pasteCombo(categories, window->wmInstance, window->wmClass);
}

QCoro::Task<> PasteboardTextInputService::input(QString text) {
    m_clipboard->setText(text);
    // Some terminals, xterm among them, paste the primary selection on Shift+Insert and not the
    // clipboard, so both hold the same text whichever shortcut is chosen.
    m_clipboard->setSelectionText(text);
    CGEventPostService::postEvents(*m_poster, pasteComboOfFrontWindow());
    co_return;
}

} // namespace tessarune
