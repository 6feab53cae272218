#include "Core/Intents/ShowMainWindowIntent.hpp"

namespace tessarune {

QString ShowMainWindowIntent::title() {
    return QStringLiteral("Tessarune を開く");
}

QString ShowMainWindowIntent::description() {
    return QStringLiteral("Tessarune のメインウィンドウを表示します。");
}

QCoro::Task<IntentResult> ShowMainWindowIntent::perform() const {
    co_return IntentResult{};
}

} // namespace tessarune
