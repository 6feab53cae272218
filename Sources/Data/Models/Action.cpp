/*
 * Builds actions, turns them into JSON and back, and compares and hashes them. The factories hand
 * a payload to one checking constructor, and the JSON reader goes through the same factories, so
 * stored data meets the same rules as input from the program. The variant's index ties everything
 * together: it gives the kind, the kind's text is the JSON key, and the hash starts from it. While
 * reading, a per-thread counter tracks how deep the current action lies, so that macros stop being
 * followed before the constructor would have to refuse them.
 */
#include "Data/Models/Action.hpp"

#include "Utilities/Overloaded.hpp"
#include "Utilities/JsonReader.hpp"

#include <QUrl>

#include <algorithm>

namespace tessarune {

namespace {

// Read but never written: toJson takes its keys from the kind table, which does not hold this one.
constexpr std::string_view modeSwitchKey = "modeSwitch";

// How many actions deep the reader is; it follows no macro beyond Action::maximumNesting.
thread_local int nesting = 0;

// Counts one level for as long as it lives. The destructor also runs when an exception leaves the
// reader, so a failed read does not leave the thread's count raised and make later macros look too
// deep. A copy would count down twice for one count up, hence no copying.
struct NestingGuard {
    NestingGuard() { ++nesting; }
    ~NestingGuard() { --nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// Checks ahead of the constructor so that bad stored text surfaces as the reader's own corrupted
// error and not as an InvalidActionError.
QString readUrl(const JsonReader& reader) {
    const QString text = reader.string();
    // Kept as given; only text that does not parse as a URL is refused.
    if (!Action::isValidUrl(text)) {
        throw reader.corrupted(QStringLiteral("Invalid URL string."));
    }
    return text;
}

// Returning a value where a throw would be possible lets the read of whatever encloses this action
// go on.
Action fallback(const QString& message) {
    Action::decodeLog().error(message);
    return Action::emptyKeystroke();
}

// An operation name this version does not know reads as the empty keystroke, logged.
template <TextEnum E>
Action readOperation(const JsonReader& payload, const char* typeName, Action (*make)(E)) {
    const QString raw = payload.string("_0");
    if (const auto op = enumFromText<E>(raw)) {
        return make(*op);
    }
    return fallback(QStringLiteral("Action decode: unknown %1 raw '%2' — falling back to empty keystroke")
                        .arg(QLatin1String(typeName), raw));
}

} // namespace

bool Action::Macro::operator==(const Macro& other) const {
    return steps == other.steps;
}

// Sets the payload directly, since neither check of the other constructor concerns a keystroke.
// The pair 0, 0 has to stay the one isEmptyKeystroke compares with.
Action::Action()
    : m_payload(Keystroke{KeyCombo(0, 0)}) {}
// The checks look at m_payload because the parameter has already been moved from.
Action::Action(Payload payload)
    : m_payload(std::move(payload)) {
    if (const auto* url = std::get_if<UrlOpen>(&m_payload); url && !isValidUrl(url->url)) {
        throw InvalidActionError("Invalid URL string.");
    }
    // The actions inside the steps passed this check when they were built, so the recursive count
    // goes at most one level beyond the limit.
    if (std::holds_alternative<Macro>(m_payload) && nestingDepth() > maximumNesting) {
        throw InvalidActionError("Macros are nested too deeply.");
    }
}
// Defaulted here and not in the class, because copying or destroying the vector of steps needs
// MacroStep complete, and the class sees only its forward declaration.
Action::Action(const Action&) = default;
Action::Action(Action&&) noexcept = default;
Action& Action::operator=(const Action&) = default;
Action& Action::operator=(Action&&) noexcept = default;
Action::~Action() = default;

Action Action::keystroke(KeyCombo combo) {
    return Action(Keystroke{combo});
}
Action Action::text(QString text) {
    return Action(Text{std::move(text)});
}
// Throws InvalidActionError, by way of the constructor, for text that isValidUrl refuses.
Action Action::urlOpen(QString url) {
    return Action(UrlOpen{std::move(url)});
}
Action Action::appLaunch(QString bundleID) {
    return Action(AppLaunch{std::move(bundleID)});
}
Action Action::openMenu(QUuid menuID) {
    return Action(OpenMenu{menuID});
}
Action Action::windowManagement(WindowOp op) {
    return Action(WindowManagement{op});
}
Action Action::systemAction(SystemOp op) {
    return Action(SystemAction{op});
}
// Throws InvalidActionError when the deepest step already counts 32, since the macro itself adds
// one more.
Action Action::macro(std::vector<MacroStep> steps) {
    return Action(Macro{std::move(steps)});
}
Action Action::openRing() {
    return Action(OpenRing{});
}
Action Action::deviceControl(DeviceControlSpec spec) {
    return Action(DeviceControl{std::move(spec)});
}
Action Action::runShortcut(QString name, bool passClipboard) {
    return Action(RunShortcut{std::move(name), passClipboard});
}
Action Action::wifiConnect(QString ssid) {
    return Action(WifiConnect{std::move(ssid)});
}
Action Action::openShortcutFolder(QString folder) {
    return Action(OpenShortcutFolder{std::move(folder)});
}
Action Action::emptyKeystroke() {
    return Action();
}

// Holds only while Payload and Kind list their entries in the same order: Macro has index 7 and
// Kind::macro is 7. An entry inserted in just one of them would shift the kinds after it.
Action::Kind Action::kind() const {
    return Kind(m_payload.index());
}

bool Action::isEmptyKeystroke() const {
    const auto* keystroke = as<Keystroke>();
    return keystroke && keystroke->combo == KeyCombo(0, 0);
}

// Recursive over the steps. A macro holding a keystroke and another macro with one text gives 3:
// the text counts 1, the inner macro 2, the outer one 3. Without steps, deepest stays 0 and the
// macro counts 1.
int Action::nestingDepth() const {
    const auto* macro = as<Macro>();
    if (!macro) {
        return 1;
    }
    int deepest = 0;
    for (const MacroStep& step : macro->steps) {
        deepest = std::max(deepest, step.action.nestingDepth());
    }
    return 1 + deepest;
}

// Strict mode matters because the text is stored unchanged: tolerant parsing would repair some
// mistakes, such as a stray percent sign, and accept text that is wrong as it stands.
bool Action::isValidUrl(const QString& text) {
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

// The variant compares its index first, so a text and a bundle identifier with the same characters
// are different actions.
bool Action::operator==(const Action& other) const {
    return m_payload == other.m_payload;
}

// Created on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
const Logger& Action::decodeLog() {
    static const Logger logger = AppLog::make(QStringLiteral("app"));
    return logger;
}

// Writes an object with a single key, the kind's text, whose value holds the payload. The inner
// names, "_0" or a word such as "menuID", are the ones fromJson asks for, so both must change
// together. Without a lambda for a new payload type, the visit does not compile.
JsonValue Action::toJson() const {
    const std::string key(rawText(kind()));
    const JsonValue inner = std::visit(
        Overloaded{
            [](const Keystroke& p) { return JsonValue{{"_0", p.combo.toJson()}}; },
            [](const Text& p) { return JsonValue{{"_0", jsonString(p.text)}}; },
            [](const UrlOpen& p) { return JsonValue{{"_0", jsonString(p.url)}}; },
            [](const AppLaunch& p) { return JsonValue{{"bundleID", jsonString(p.bundleID)}}; },
            [](const OpenMenu& p) { return JsonValue{{"menuID", jsonUuid(p.menuID)}}; },
            [](const WindowManagement& p) { return JsonValue{{"_0", jsonEnum(p.op)}}; },
            [](const SystemAction& p) { return JsonValue{{"_0", jsonEnum(p.op)}}; },
            [](const Macro& p) {
                JsonValue steps = JsonValue::array();
                for (const MacroStep& step : p.steps) {
                    steps.push_back(step.toJson());
                }
                return JsonValue{{"_0", std::move(steps)}};
            },
            [](const OpenRing&) { return JsonValue(nullptr); },
            [](const DeviceControl& p) { return JsonValue{{"_0", p.spec.toJson()}}; },
            [](const RunShortcut& p) {
                return JsonValue{{"name", jsonString(p.name)}, {"passClipboard", p.passClipboard}};
            },
            [](const WifiConnect& p) { return JsonValue{{"ssid", jsonString(p.ssid)}}; },
            [](const OpenShortcutFolder& p) { return JsonValue{{"folder", jsonString(p.folder)}}; },
        },
        m_payload);
    return JsonValue{{key, inner}};
}

// Finds the kind by its key, then reads the payload below that key with the matching factory.
// Errors in the payload are thrown on, apart from the cases that go through fallback.
Action Action::fromJson(const JsonReader& reader) {
    reader.requireObject();
    const NestingGuard guard;

    // With several recognised keys (never written), the first in kind order wins, then the
    // retired mode switch.
    std::optional<Kind> kind;
    // Goes through the table and not through the object's keys, so the order in the JSON has no
    // influence: an object with both "macro" and "text" reads as text.
    for (const auto& [candidate, key] : EnumText<Kind>::table) {
        if (reader.hasKey(key)) {
            kind = candidate;
            break;
        }
    }
    if (!kind) {
        if (reader.hasKey(modeSwitchKey)) {
            return fallback(QStringLiteral(
                "Action decode: legacy modeSwitch tag dropped — falling back to empty keystroke"));
        }
        return fallback(
            QStringLiteral("Action decode: no recognizable case key — falling back to empty keystroke"));
    }
    // Has to return before the payload is required to be an object, because toJson writes null for
    // this kind.
    if (*kind == Kind::openRing) {
        return openRing(); // the value is not looked at
    }

    const JsonReader payload = reader.at(rawText(*kind));
    payload.requireObject();
    switch (*kind) {
    case Kind::keystroke:
        return keystroke(KeyCombo::fromJson(payload.at("_0")));
    case Kind::text:
        return text(payload.string("_0"));
    case Kind::urlOpen:
        return urlOpen(readUrl(payload.at("_0")));
    case Kind::appLaunch:
        return appLaunch(payload.string("bundleID"));
    case Kind::openMenu:
        return openMenu(payload.uuid("menuID"));
    case Kind::windowManagement:
        return readOperation<WindowOp>(payload, "WindowOp", &Action::windowManagement);
    case Kind::systemAction:
        return readOperation<SystemOp>(payload, "SystemOp", &Action::systemAction);
    case Kind::macro:
        // Its steps would lie deeper than the reader follows: this one step is dropped, its
        // siblings and the macros around it stay.
        if (nesting >= maximumNesting) {
            return fallback(
                QStringLiteral("Action decode: macros nested too deeply — falling back to empty keystroke"));
        }
        return macro(payload.at("_0").array([](const JsonReader& step) { return MacroStep::fromJson(step); }));
    case Kind::openRing:
        return openRing();
    case Kind::deviceControl:
        // The lookup of "_0" is inside the try as well, so a DecodeError from it is treated like
        // one from the spec. Other exceptions pass through.
        try {
            return deviceControl(DeviceControlSpec::fromJson(payload.at("_0")));
        } catch (const DecodeError&) {
            return fallback(
                QStringLiteral("Action decode: unreadable DeviceControlSpec — falling back to empty keystroke"));
        }
    case Kind::runShortcut: {
        QString name = payload.string("name");
        // A missing flag counts as false, which is also the default in RunShortcut.
        return runShortcut(std::move(name), payload.optBool("passClipboard").value_or(false));
    }
    case Kind::wifiConnect:
        return wifiConnect(payload.string("ssid"));
    case Kind::openShortcutFolder:
        return openShortcutFolder(payload.string("folder"));
    }
    // Reached only by a kind without a case above; it keeps the function from ending without a
    // result.
    throw reader.corrupted(QStringLiteral("Unknown action kind."));
}

// Has to agree with operator==: payload texts that compare by canonical equivalence go through
// nfcHash, while the URL, compared exactly, is hashed as it is. Otherwise two equal actions could
// land in different hash buckets.
size_t qHash(const Action& action, size_t seed) noexcept {
    // The leading :: is needed for plain integers: this namespace's own qHash overloads hide Qt's,
    // and an integer type brings no namespace to search. Mixing in the index first is enough for
    // OpenRing, which has nothing else to hash.
    seed = ::qHash(size_t(action.payload().index()), seed);
    return std::visit(
        Overloaded{
            [seed](const Action::Keystroke& p) { return qHash(p.combo, seed); },
            [seed](const Action::Text& p) { return nfcHash(p.text, seed); },
            [seed](const Action::UrlOpen& p) { return ::qHash(p.url, seed); },
            [seed](const Action::AppLaunch& p) { return nfcHash(p.bundleID, seed); },
            [seed](const Action::OpenMenu& p) { return ::qHash(p.menuID, seed); },
            [seed](const Action::WindowManagement& p) { return qHash(p.op, seed); },
            [seed](const Action::SystemAction& p) { return qHash(p.op, seed); },
            [seed](const Action::Macro& p) {
                // The range hash depends on the order of the steps, as does their comparison.
                return qHashRange(p.steps.begin(), p.steps.end(), ::qHash(p.steps.size(), seed));
            },
            [seed](const Action::OpenRing&) { return seed; },
            [seed](const Action::DeviceControl& p) { return qHash(p.spec, seed); },
            [seed](const Action::RunShortcut& p) { return ::qHash(p.passClipboard, nfcHash(p.name, seed)); },
            [seed](const Action::WifiConnect& p) { return nfcHash(p.ssid, seed); },
            [seed](const Action::OpenShortcutFolder& p) { return nfcHash(p.folder, seed); },
        },
        action.payload());
}

} // namespace tessarune
