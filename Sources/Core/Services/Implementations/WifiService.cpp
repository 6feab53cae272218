/*
 * Drives NetworkManager by running nmcli and reading its terse output. Both public coroutines
 * first ask findWifiDevice for a device; connect then activates the connection on it, while
 * knownNetworks only needs to know that there is one before it lists. runNmcli turns a run that
 * fails into a WifiServiceError: connect lets it reach the caller, the device search and the
 * listing catch it and answer with nothing. Listings pass through nmcliLines and then terseFields.
 * Both public coroutines must be called on the main thread.
 */
#include "Core/Services/Implementations/WifiService.hpp"

#include "Core/Services/Implementations/ToolOutput.hpp"
#include "Core/Services/Implementations/WifiServiceError.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/MainThread.hpp"

namespace tessarune {

namespace {

// The tool's output and error output together, trimmed; empty when it is not UTF-8.
QString wifiToolText(const ProcessResult& result) {
    // The streams are joined as bytes before decoding, so one bad byte in either loses the text of
    // both.
    return ToolOutput::strictUtf8(result.standardOutput + result.standardError).value_or(QString()).trimmed();
}

// Runs nmcli; throws connectFailed (carrying `ssid`) unless it ran and exited with 0.
QCoro::Task<ProcessResult> runNmcli(std::shared_ptr<ProcessRunner> processes, QString nmcli, QStringList arguments,
                              std::chrono::milliseconds limit, QString ssid) {
    if (nmcli.isEmpty()) {
        throw WifiServiceError::connectFailed(ssid, QStringLiteral("nmcli is not installed."));
    }
    auto running = processes->run(nmcli, arguments, limit);
    const ProcessResult result = co_await running;
    // Tested before the exit status, which means nothing for a process that never ran.
    if (!result.started) {
        throw WifiServiceError::connectFailed(ssid, QStringLiteral("%1 could not be started.").arg(nmcli));
    }
    const QString text = wifiToolText(result);
    if (!result.succeeded()) {
        // The tool's text is used only after a normal exit within the limit; after a crash or a
        // timeout the message is built from the result alone.
        throw WifiServiceError::connectFailed(ssid, result.normalExit && !result.timedOut ? ToolOutput::failureText(result, text)
                                                                                          : ToolOutput::failureText(result));
    }
    co_return result;
}

// A listing's lines as nmcli printed them. Each line is read on its own: one that is not UTF-8 (a
// network named in another encoding) is dropped and the others are kept.
QStringList nmcliLines(const ProcessResult& result) {
    QStringList lines;
    // Splitting the bytes before decoding cannot cut a character, as UTF-8 never uses the newline
    // byte inside a longer sequence. Output ending in a newline leaves an empty last piece, which
    // the check below drops.
    for (const QByteArray& bytes : result.standardOutput.split('\n')) {
        const std::optional<QString> line = ToolOutput::strictUtf8(bytes);
        if (line && !line->isEmpty()) {
            lines.append(*line);
        }
    }
    return lines;
}

// An empty result stands for a failed listing as well as for no Wi-Fi device, so connect reports
// interfaceNotFound in both cases. The empty SSID given to runNmcli reaches no caller, because the
// error is caught here.
QCoro::Task<std::optional<QString>> findWifiDevice(std::shared_ptr<ProcessRunner> processes, WifiService::Config config) {
    try {
        auto listing = runNmcli(processes, config.nmcli,
                                {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("DEVICE,TYPE"), QStringLiteral("device")},
                                config.listLimit, QString());
        const ProcessResult result = co_await listing;
        co_return WifiService::wifiDevice(nmcliLines(result));
    } catch (const WifiServiceError&) {
        co_return std::nullopt;
    }
}

} // namespace

WifiService::WifiService(std::shared_ptr<ProcessRunner> processes, Config config)
    : m_processes(std::move(processes))
    , m_config(std::move(config)) {}

WifiService::Config WifiService::liveConfig() {
    Config config;
    config.nmcli = ProcessRunner::findProgram(QStringLiteral("nmcli"));
    return config;
}

// Splits at unescaped colons: Cafe\:5G:802-11-wireless gives "Cafe:5G" and "802-11-wireless". An
// empty line gives one empty field, so callers check the count.
QStringList WifiService::terseFields(const QString& line) {
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The extra step of i takes the escaped character as it is, so its colon does not split. A
        // backslash at the very end has nothing to escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            field.append(line.at(++i));
        } else if (c == QLatin1Char(':')) {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    // No colon follows the last field, so it is added here; "a:" gives "a" and an empty field.
    fields.append(field);
    return fields;
}

std::optional<QString> WifiService::wifiDevice(const QStringList& lines) {
    for (const QString& line : lines) {
        const QStringList fields = terseFields(line);
        // The type must match as a whole: "wlan0:wifi" yields wlan0, while a "wifi-p2p" line is
        // passed over.
        if (fields.size() == 2 && fields.at(1) == QLatin1String("wifi") && !fields.at(0).isEmpty()) {
            return fields.at(0);
        }
    }
    return std::nullopt;
}

QCoro::Task<> WifiService::connect(QString ssid) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // Copied into the coroutine frame; no member is read after the first co_await, so the service
    // may be destroyed while nmcli runs.
    const std::shared_ptr<ProcessRunner> processes = m_processes;
    const Config config = m_config;
    // nmcli would take such a name for one of its options.
    if (ToolOutput::looksLikeOption(ssid)) {
        throw WifiServiceError::connectFailed(ssid, QStringLiteral("A network name cannot start with \"-\"."));
    }
    auto finding = findWifiDevice(processes, config);
    const std::optional<QString> device = co_await finding;
    if (!device) {
        throw WifiServiceError::interfaceNotFound();
    }
    // nmcli's exit status decides: its output names the network, whose name may hold any word.
    auto joining = runNmcli(processes, config.nmcli,
                            {QStringLiteral("--wait"), QStringLiteral("30"), QStringLiteral("connection"), QStringLiteral("up"),
                             QStringLiteral("id"), ssid, QStringLiteral("ifname"), *device},
                            config.connectLimit, ssid);
    // The result is not needed: a run that failed has already thrown.
    co_await joining;
}

QCoro::Task<QStringList> WifiService::knownNetworks() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // Copies for the same reason as in connect.
    const std::shared_ptr<ProcessRunner> processes = m_processes;
    const Config config = m_config;
    auto finding = findWifiDevice(processes, config);
    const std::optional<QString> device = co_await finding;
    if (!device) {
        co_return QStringList();
    }
    QStringList lines;
    try {
        auto listing = runNmcli(processes, config.nmcli,
                                {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("NAME,TYPE"), QStringLiteral("connection"),
                                 QStringLiteral("show")},
                                config.listLimit, QString());
        const ProcessResult result = co_await listing;
        lines = nmcliLines(result);
    } catch (const WifiServiceError&) {
        co_return QStringList();
    }
    QStringList networks;
    for (const QString& line : lines) {
        const QStringList fields = terseFields(line);
        // Connection listings name the type "802-11-wireless", where device listings say "wifi".
        if (fields.size() == 2 && fields.at(1) == QLatin1String("802-11-wireless") && !fields.at(0).isEmpty()) {
            // Two saved connections with the same name both appear; nothing is merged.
            networks.append(fields.at(0));
        }
    }
    co_return networks;
}

} // namespace tessarune
