#pragma once

#include "Utilities/EnumText.hpp"

#include <QHash>
#include <QString>

#include <exception>

#include <array>
#include <utility>
#include <string_view>

namespace tessarune {

// Which store or channel the program came from.
enum class DistributionChannel { direct, setapp, mas };

template <>
struct EnumText<DistributionChannel> {
    static constexpr std::array table{std::pair{DistributionChannel::direct, std::string_view("direct")},
                                      std::pair{DistributionChannel::setapp, std::string_view("setapp")},
                                      std::pair{DistributionChannel::mas, std::string_view("mas")}};
};

class DistributionEnvironment {
public:
    virtual ~DistributionEnvironment() = default;
    virtual DistributionChannel channel() const = 0;
    virtual bool isSandboxed() const = 0;
};

// Installed by the user: sandboxed only when the process runs inside an application sandbox.
class DirectDistribution final : public DistributionEnvironment {
public:
    DistributionChannel channel() const override { return DistributionChannel::direct; }
    // Read afresh each time: whether the environment holds "APP_SANDBOX_CONTAINER_ID".
    bool isSandboxed() const override;
};

class SetappDistribution final : public DistributionEnvironment {
public:
    DistributionChannel channel() const override { return DistributionChannel::setapp; }
    bool isSandboxed() const override { return true; }
};

class MASDistribution final : public DistributionEnvironment {
public:
    DistributionChannel channel() const override { return DistributionChannel::mas; }
    bool isSandboxed() const override { return true; }
};

// Analytics and crash reports: the outside services are not part of this build; every one does nothing.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    virtual void track(const QString& event, const QHash<QString, QString>& parameters) = 0;
    virtual void screen(const QString& name) = 0;
    virtual void start() = 0;
};

class NoOpAnalytics final : public AnalyticsClient {
public:
    void track(const QString&, const QHash<QString, QString>&) override {}
    void screen(const QString&) override {}
    void start() override {}
};

// The client of the outside analytics service, identified by its application id. That service is not
// part of this build, so every call returns at once without sending anything.
class ServiceAnalytics final : public AnalyticsClient {
public:
    explicit ServiceAnalytics(QString appID) : m_appID(std::move(appID)) {}
    const QString& appID() const { return m_appID; }
    void track(const QString&, const QHash<QString, QString>&) override {}
    void screen(const QString&) override {}
    void start() override {}

private:
    QString m_appID;
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void start() = 0;
    virtual void record(const std::exception& error, const QHash<QString, QString>& context) = 0;
};

class NoOpCrashReporter final : public CrashReporter {
public:
    void start() override {}
    void record(const std::exception&, const QHash<QString, QString>&) override {}
};

// The crash reporter of the same outside service; like its client, it sends nothing from this build.
class ServiceCrashReporter final : public CrashReporter {
public:
    void start() override {}
    void record(const std::exception&, const QHash<QString, QString>&) override {}
};

} // namespace tessarune
