#include "Features/Settings/ActionEditors/Pickers/ChooserListState.hpp"

#include "Utilities/DetachedTask.hpp"
#include "Utilities/ExceptionText.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/MainThread.hpp"

namespace tessarune {

namespace {

const Logger& logger() {
    static const Logger log = AppLog::make(QStringLiteral("ui"));
    return log;
}

// The provider is copied into this frame, so the load outlives a chooser that goes meanwhile.
QCoro::Task<std::vector<ChooserChoice>> loadChoices(ChooserListState::Provider provider) {
    try {
        auto listing = provider();
        std::vector<ChooserChoice> choices = co_await listing;
        co_return choices;
    } catch (...) {
        // Providers promise not to throw; one that does reads as an empty list.
        logger().error(QStringLiteral("Chooser list failed: %1").arg(exceptionText(std::current_exception())));
        co_return std::vector<ChooserChoice>{};
    }
}

} // namespace

ChooserListState::ChooserListState(Provider provider, QObject* parent)
    : QObject(parent)
    , m_provider(std::move(provider)) {}

ChooserListState::Content ChooserListState::content() const {
    if (!m_loaded) {
        return Content::loading;
    }
    return m_choices.empty() ? Content::empty : Content::rows;
}

void ChooserListState::open() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    if (m_showing) {
        return;
    }
    m_showing = true;
    emit showingChanged(true);
    const std::uint64_t request = ++m_lastRequest;
    startDetached(this, loadChoices(m_provider), QStringLiteral("chooser list"),
                  [this, request](std::vector<ChooserChoice> choices) { store(request, std::move(choices)); });
}

void ChooserListState::dismiss() {
    if (!m_showing) {
        return;
    }
    m_showing = false;
    emit showingChanged(false);
}

void ChooserListState::pick(int row, const std::function<void(const ChooserChoice&)>& write) {
    if (row < 0 || row >= int(m_choices.size())) {
        return;
    }
    const ChooserChoice choice = m_choices[size_t(row)]; // a copy: `write` may replace the list
    dismiss();
    write(choice);
}

void ChooserListState::store(std::uint64_t request, std::vector<ChooserChoice> choices) {
    // An older load that finishes late would put back a list the newer one has replaced.
    if (request <= m_storedRequest) {
        return;
    }
    m_storedRequest = request;
    // The list first, then `loaded`, so the popover never shows "loaded" with the old list.
    m_choices = std::move(choices);
    m_loaded = true;
    emit listChanged();
}

} // namespace tessarune
