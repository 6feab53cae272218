/*
 * Lists the audio devices by running pactl twice and makes one of them the default with a third
 * command. devices() fetches the sinks, then the sources, and hands both texts to parse(), which
 * reduces each element to a Node and joins a source to a sink of the same card and description.
 * Failures in devices() are logged and give an empty list, so a caller cannot tell them from a
 * machine without devices; makeDefault() reports them as a nonzero number.
 */
#include "Platform/Linux/PactlAudioDevices.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

namespace {

struct Node {
    QString internalName;
    QString description;
    QString card; // empty when the node names no card
};

// A missing key, a null and a number all read as empty text, so callers need only one test.
QString textOf(const JsonValue& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return {};
    }
    return QString::fromStdString(found->get<std::string>());
}

// The card a node belongs to, as far as its properties tell: PipeWire's device object, an ALSA
// card, or a Bluetooth device.
QString cardOf(const JsonValue& node) {
    const auto properties = node.find("properties");
    if (properties == node.end() || !properties->is_object()) {
        return {};
    }
    // The first key with a text wins, and it becomes part of the result: "alsa.card=1" never
    // equals "device.id=1", though both values are 1. Two nodes therefore match only when the same
    // property identified both.
    for (const char* key : {"device.id", "alsa.card", "api.bluez5.address", "bluez.path"}) {
        const QString value = textOf(*properties, key);
        if (!value.isEmpty()) {
            return QString::fromLatin1(key) + QLatin1Char('=') + value;
        }
    }
    return {};
}

bool isMonitor(const JsonValue& source) {
    // pactl writes the monitored sink of a source under "monitor_source" (null for a real input).
    if (!textOf(source, "monitor_source").isEmpty()) {
        return true;
    }
    // Second test for a source without a usable "monitor_source"; its device class can still mark
    // it as a monitor.
    const auto properties = source.find("properties");
    return properties != source.end() && properties->is_object() &&
           textOf(*properties, "device.class") == QStringLiteral("monitor");
}

// Absent means the text was not a JSON array, while an empty vector means a readable list with
// nothing to keep. Elements that are no objects or have no name are skipped singly, so one odd
// entry does not cost the rest.
std::optional<std::vector<Node>> nodesOf(const QByteArray& json, bool sources) {
    JsonValue list;
    try {
        list = parseJson(json);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
    if (!list.is_array()) {
        return std::nullopt;
    }
    std::vector<Node> nodes;
    for (const JsonValue& element : list) {
        if (!element.is_object()) {
            continue;
        }
        Node node{textOf(element, "name"), textOf(element, "description"), cardOf(element)};
        if (node.internalName.isEmpty() || (sources && isMonitor(element))) {
            continue;
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// The order matters: a run stopped at its time limit has no normal exit either, and would be
// called a crash if that were tested first.
QString failureText(const ProcessResult& result) {
    if (!result.started) {
        return QStringLiteral("it could not be started");
    }
    if (result.timedOut) {
        return QStringLiteral("it gave no answer in time");
    }
    if (!result.normalExit) {
        return QStringLiteral("it crashed");
    }
    return QStringLiteral("it exited with status %1: %2")
        .arg(result.exitCode)
        .arg(QString::fromUtf8(result.standardError).trimmed());
}

} // namespace

PactlAudioDevices::PactlAudioDevices(ProcessRunner& runner, QString program)
    : m_runner(runner)
    , m_program(std::move(program)) {}

QString PactlAudioDevices::program() const {
    return m_program.isEmpty() ? ProcessRunner::findProgram(QStringLiteral("pactl")) : m_program;
}

std::optional<std::vector<AudioDevice>> PactlAudioDevices::parse(const QByteArray& sinksJson,
                                                                 const QByteArray& sourcesJson) {
    const auto sinks = nodesOf(sinksJson, false);
    const auto sources = nodesOf(sourcesJson, true);
    if (!sinks || !sources) {
        return std::nullopt;
    }
    std::vector<AudioDevice> devices;
    std::vector<QString> cards; // the card of each device, by position
    for (const Node& sink : *sinks) {
        devices.push_back({sink.description, sink.internalName, {}});
        cards.push_back(sink.card);
    }
    // A sink and a source both called "Headset" with the card "device.id=42" become one entry with
    // two ids. If the card or the description differs, the source gets an entry of its own, with
    // an empty output id.
    for (const Node& source : *sources) {
        bool joined = false;
        // Without the test for an empty card, two unrelated nodes that name no card would count as
        // sharing one. cards is indexed like devices, so whatever adds to one must add to the
        // other.
        for (size_t i = 0; i < devices.size() && !source.card.isEmpty(); ++i) {
            AudioDevice& device = devices[i];
            if (!device.hasInput() && cards[i] == source.card && device.name == source.description) {
                device.inputId = source.internalName;
                joined = true;
                break;
            }
        }
        if (!joined) {
            devices.push_back({source.description, {}, source.internalName});
            cards.push_back(source.card);
        }
    }
    return devices;
}

QCoro::Task<std::vector<AudioDevice>> PactlAudioDevices::devices() {
    const QString pactl = program();
    if (pactl.isEmpty()) {
        AppLog::app().warning(QStringLiteral("pactl is not installed; no audio devices are known"));
        co_return std::vector<AudioDevice>{};
    }
    auto listingSinks = m_runner.run(pactl, {QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("sinks")}, timeLimit);
    const ProcessResult sinks = co_await listingSinks;
    if (!sinks.succeeded()) {
        AppLog::app().warning(QStringLiteral("pactl could not list the sinks: %1").arg(failureText(sinks)));
        co_return std::vector<AudioDevice>{};
    }
    auto listingSources = m_runner.run(pactl, {QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("sources")}, timeLimit);
    const ProcessResult sources = co_await listingSources;
    if (!sources.succeeded()) {
        AppLog::app().warning(QStringLiteral("pactl could not list the sources: %1").arg(failureText(sources)));
        co_return std::vector<AudioDevice>{};
    }
    auto parsed = parse(sinks.standardOutput, sources.standardOutput);
    if (!parsed) {
        AppLog::app().warning(QStringLiteral("pactl listed the audio devices in a form that cannot be read"));
        co_return std::vector<AudioDevice>{};
    }
    co_return std::move(*parsed);
}

QCoro::Task<int> PactlAudioDevices::makeDefault(QString id, AudioDirection direction) {
    const QString pactl = program();
    if (pactl.isEmpty()) {
        AppLog::app().warning(QStringLiteral("pactl is not installed; the default audio device cannot be set"));
        co_return -1;
    }
    // pactl's own names never begin with a dash; such a text would be read as an option.
    if (id.isEmpty() || id.startsWith(QLatin1Char('-'))) {
        AppLog::app().warning(QStringLiteral("Refused to set an audio device with the name \"%1\" as default").arg(id));
        co_return -1;
    }
    // A joined device has a different name for each direction, so the id has to be the one that
    // belongs to this direction.
    const QString command = direction == AudioDirection::output ? QStringLiteral("set-default-sink")
                                                                : QStringLiteral("set-default-source");
    auto setting = m_runner.run(pactl, {command, id}, timeLimit);
    const ProcessResult result = co_await setting;
    if (result.succeeded()) {
        co_return 0;
    }
    AppLog::app().warning(QStringLiteral("pactl %1 failed: %2").arg(command, failureText(result)));
    // Only a normal exit has a status worth passing on: an exit with status 1 gives 1, a crash
    // gives -1.
    if (!result.started || result.timedOut || !result.normalExit) {
        co_return -1;
    }
    co_return result.exitCode;
}

} // namespace tessarune
