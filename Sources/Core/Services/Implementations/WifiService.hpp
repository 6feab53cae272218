#pragma once

#include "Core/Services/Boundaries/WifiServiceProtocol.hpp"

#include <chrono>
#include <memory>
#include <optional>

namespace tessarune {

class ProcessRunner;

// Joins saved Wi-Fi connections and lists them through NetworkManager's nmcli. A network is joined
// by its saved connection's name with the secrets NetworkManager keeps; no password passes here.
// connect throws WifiServiceError.
class WifiService final : public WifiServiceProtocol {
public:
    struct Config {
        // Absolute path; empty when missing.
        QString nmcli;
        std::chrono::milliseconds listLimit{15000};
        // nmcli is told to give up activating after 30 s; this is the limit of the whole run.
        std::chrono::milliseconds connectLimit{45000};
    };

    WifiService(std::shared_ptr<ProcessRunner> processes, Config config);

    static Config liveConfig();

    QCoro::Task<> connect(QString ssid) override;
    // The saved Wi-Fi connections in nmcli's order; empty without a Wi-Fi device or on any failure.
    QCoro::Task<QStringList> knownNetworks() override;

    // The fields of one line of nmcli's terse output, with "\:" and "\\" read back.
    static QStringList terseFields(const QString& line);
    // The first Wi-Fi device among the lines of `nmcli -t -f DEVICE,TYPE device`.
    static std::optional<QString> wifiDevice(const QStringList& lines);

private:
    std::shared_ptr<ProcessRunner> m_processes;
    Config m_config;
};

} // namespace tessarune
