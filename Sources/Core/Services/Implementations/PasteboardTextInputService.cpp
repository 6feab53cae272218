#include "Core/Services/Implementations/PasteboardTextInputService.hpp"

#include "Core/Services/Implementations/CGEventPostService.hpp"

namespace tessarune {

namespace {

// V with Command (Ctrl here, through the poster).
constexpr KeyCombo pasteCombo{9, EventFlags::maskCommand};

} // namespace

PasteboardTextInputService::PasteboardTextInputService(std::shared_ptr<ClipboardAccess> clipboard,
                                                       std::shared_ptr<KeyEventPoster> poster)
    : m_clipboard(std::move(clipboard))
    , m_poster(std::move(poster)) {}

QCoro::Task<> PasteboardTextInputService::input(QString text) {
    m_clipboard->setText(text);
    CGEventPostService::postEvents(*m_poster, pasteCombo);
    co_return;
}

} // namespace tessarune
