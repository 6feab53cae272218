/*
 * Gives the intent its localized wording and a run that only returns an empty result, touching no
 * window itself.
 */
#include "Core/Intents/ShowMainWindowIntent.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

QString ShowMainWindowIntent::title() {
    return L("Tessarune を開く");
}

QString ShowMainWindowIntent::description() {
    return L("Tessarune のメインウィンドウを表示します。");
}

QCoro::Task<IntentResult> ShowMainWindowIntent::perform() const {
    co_return IntentResult{};
}

} // namespace tessarune
