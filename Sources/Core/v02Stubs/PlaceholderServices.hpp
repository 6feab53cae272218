#pragma once

#include "Core/v02Stubs/PlaceholderRecords.hpp"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tessarune {

// Contracts of features planned for later versions, each with a do-nothing implementation. Nothing
// in the program uses them yet. Main thread only.

class AppleScriptRunner {
public:
    virtual ~AppleScriptRunner() = default;
    virtual QCoro::Task<std::optional<QString>> run(QString source) = 0;
};

class MultiLurelCoordinator {
public:
    virtual ~MultiLurelCoordinator() = default;
    virtual QCoro::Task<std::optional<QUuid>> activeBoardID() = 0;
    virtual QCoro::Task<> switchBoard(QUuid board) = 0;
    virtual QCoro::Task<> snapshot() = 0;
};

class RecentItemsProvider {
public:
    virtual ~RecentItemsProvider() = default;
    virtual QCoro::Task<std::vector<RecentItem>> recent(int limit) = 0;
};

class ShortcutsAppRunner {
public:
    virtual ~ShortcutsAppRunner() = default;
    virtual QCoro::Task<> run(QString shortcutName, std::optional<QString> input) = 0;
};

class SmartCore {
public:
    virtual ~SmartCore() = default;
    virtual QCoro::Task<std::vector<SmartSuggestion>> suggest(QString context) = 0;
};

// Throws NotImplementedError("AppleScriptRunner is not implemented in v0.1").
class NoOpAppleScriptRunner final : public AppleScriptRunner {
public:
    QCoro::Task<std::optional<QString>> run(QString source) override;
};

// No board is active; switching and snapshots throw NotImplementedError.
class NoOpMultiLurelCoordinator final : public MultiLurelCoordinator {
public:
    QCoro::Task<std::optional<QUuid>> activeBoardID() override;
    QCoro::Task<> switchBoard(QUuid board) override;
    QCoro::Task<> snapshot() override;
};

// Always an empty list, whatever the limit.
class NoOpRecentItemsProvider final : public RecentItemsProvider {
public:
    QCoro::Task<std::vector<RecentItem>> recent(int limit) override;
};

class NoOpShortcutsAppRunner final : public ShortcutsAppRunner {
public:
    QCoro::Task<> run(QString shortcutName, std::optional<QString> input) override;
};

class NoOpSmartCore final : public SmartCore {
public:
    QCoro::Task<std::vector<SmartSuggestion>> suggest(QString context) override;
};

} // namespace tessarune
