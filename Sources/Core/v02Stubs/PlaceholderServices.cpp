#include "Core/v02Stubs/PlaceholderServices.hpp"

namespace tessarune {

namespace {

NotImplementedError notImplemented(const char* contract) {
    return NotImplementedError(QStringLiteral("%1 is not implemented in v0.1").arg(QLatin1StringView(contract)));
}

} // namespace

QCoro::Task<std::optional<QString>> NoOpAppleScriptRunner::run(QString) {
    throw notImplemented("AppleScriptRunner");
    co_return std::nullopt;
}

QCoro::Task<std::optional<QUuid>> NoOpMultiLurelCoordinator::activeBoardID() {
    co_return std::nullopt;
}

QCoro::Task<> NoOpMultiLurelCoordinator::switchBoard(QUuid) {
    throw notImplemented("MultiLurelCoordinator");
    co_return;
}

QCoro::Task<> NoOpMultiLurelCoordinator::snapshot() {
    throw notImplemented("MultiLurelCoordinator");
    co_return;
}

QCoro::Task<std::vector<RecentItem>> NoOpRecentItemsProvider::recent(int) {
    co_return std::vector<RecentItem>{};
}

QCoro::Task<> NoOpShortcutsAppRunner::run(QString, std::optional<QString>) {
    throw notImplemented("ShortcutsAppRunner");
    co_return;
}

QCoro::Task<std::vector<SmartSuggestion>> NoOpSmartCore::suggest(QString) {
    throw notImplemented("SmartCore");
    co_return std::vector<SmartSuggestion>{};
}

} // namespace tessarune
