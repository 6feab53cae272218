#pragma once

#include "Utilities/Logging/AppLog.hpp"
#include "Data/Models/DeviceControlSpec.hpp"
#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/SystemOp.hpp"
#include "Data/Models/WindowOp.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/JsonForward.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QString>
#include <QUuid>

#include <stdexcept>
#include <variant>
#include <vector>

namespace tessarune {

struct MacroStep;

// A value that the reader could not read back: a URL text that does not parse, or macros nested
// deeper than the reader follows. Editors refuse such input before they build an action.
class InvalidActionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// What an item does when it is chosen: one of thirteen kinds, each with its payload.
// The empty keystroke (key code 0, no modifiers) stands for an action not yet configured.
class Action {
public:
    // The kinds, in the order every list of them follows.
    enum class Kind {
        keystroke,
        text,
        urlOpen,
        appLaunch,
        openMenu,
        windowManagement,
        systemAction,
        macro,
        openRing,
        deviceControl,
        runShortcut,
        wifiConnect,
        openShortcutFolder,
    };

    struct Keystroke {
        KeyCombo combo;
        friend bool operator==(const Keystroke&, const Keystroke&) = default;
    };
    // Texts inside actions compare by canonical equivalence; the URL by its exact text.
    struct Text {
        QString text;
        friend bool operator==(const Text& a, const Text& b) { return nfcEquals(a.text, b.text); }
    };
    struct UrlOpen {
        QString url; // kept exactly as given
        friend bool operator==(const UrlOpen&, const UrlOpen&) = default;
    };
    struct AppLaunch {
        QString bundleID;
        friend bool operator==(const AppLaunch& a, const AppLaunch& b) { return nfcEquals(a.bundleID, b.bundleID); }
    };
    struct OpenMenu {
        QUuid menuID;
        friend bool operator==(const OpenMenu&, const OpenMenu&) = default;
    };
    struct WindowManagement {
        WindowOp op;
        friend bool operator==(const WindowManagement&, const WindowManagement&) = default;
    };
    struct SystemAction {
        SystemOp op;
        friend bool operator==(const SystemAction&, const SystemAction&) = default;
    };
    struct Macro {
        std::vector<MacroStep> steps;
        bool operator==(const Macro& other) const; // defined where MacroStep is complete
    };
    struct OpenRing {
        friend bool operator==(const OpenRing&, const OpenRing&) = default;
    };
    struct DeviceControl {
        DeviceControlSpec spec;
        friend bool operator==(const DeviceControl&, const DeviceControl&) = default;
    };
    struct RunShortcut {
        QString name;
        bool passClipboard = false;
        friend bool operator==(const RunShortcut& a, const RunShortcut& b) {
            return nfcEquals(a.name, b.name) && a.passClipboard == b.passClipboard;
        }
    };
    struct WifiConnect {
        QString ssid;
        friend bool operator==(const WifiConnect& a, const WifiConnect& b) { return nfcEquals(a.ssid, b.ssid); }
    };
    struct OpenShortcutFolder {
        QString folder;
        friend bool operator==(const OpenShortcutFolder& a, const OpenShortcutFolder& b) {
            return nfcEquals(a.folder, b.folder);
        }
    };

    // Alternatives in Kind order, so that index() is the kind's position.
    using Payload = std::variant<Keystroke, Text, UrlOpen, AppLaunch, OpenMenu, WindowManagement, SystemAction,
                                 Macro, OpenRing, DeviceControl, RunShortcut, WifiConnect, OpenShortcutFolder>;

    // How many actions deep macros may nest, the outermost action counted: deeper nesting would risk
    // the reader's stack.
    static constexpr int maximumNesting = 32;

    // The empty keystroke.
    Action();
    // Throws InvalidActionError for a URL that isValidUrl refuses or a macro nested deeper than
    // maximumNesting, so that every action that exists reads back as written.
    Action(Payload payload);
    Action(const Action&);
    Action(Action&&) noexcept;
    Action& operator=(const Action&);
    Action& operator=(Action&&) noexcept;
    ~Action();

    static Action keystroke(KeyCombo combo);
    static Action text(QString text);
    static Action urlOpen(QString url);
    static Action appLaunch(QString bundleID);
    static Action openMenu(QUuid menuID);
    static Action windowManagement(WindowOp op);
    static Action systemAction(SystemOp op);
    static Action macro(std::vector<MacroStep> steps);
    static Action openRing();
    static Action deviceControl(DeviceControlSpec spec);
    static Action runShortcut(QString name, bool passClipboard);
    static Action wifiConnect(QString ssid);
    static Action openShortcutFolder(QString folder);
    static Action emptyKeystroke();

    Kind kind() const;
    const Payload& payload() const { return m_payload; }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&m_payload);
    }
    bool isEmptyKeystroke() const;
    // 1 for an action that is no macro; a macro adds one to its deepest step.
    int nestingDepth() const;

    // A non-empty text that parses as a URL (relative ones included); it is kept as given.
    static bool isValidUrl(const QString& text);

    JsonValue toJson() const;
    // Strict except for the logged fallbacks to the empty keystroke (unknown case key, the retired
    // mode switch, unknown window or system operation, unreadable device spec).
    static Action fromJson(const JsonReader& reader);

    // Where the reader's fallbacks are logged (category "app").
    static const Logger& decodeLog();

    bool operator==(const Action& other) const;

private:
    Payload m_payload;
};

template <>
struct EnumText<Action::Kind> {
    static constexpr std::array table{
        std::pair{Action::Kind::keystroke, std::string_view("keystroke")},
        std::pair{Action::Kind::text, std::string_view("text")},
        std::pair{Action::Kind::urlOpen, std::string_view("urlOpen")},
        std::pair{Action::Kind::appLaunch, std::string_view("appLaunch")},
        std::pair{Action::Kind::openMenu, std::string_view("openMenu")},
        std::pair{Action::Kind::windowManagement, std::string_view("windowManagement")},
        std::pair{Action::Kind::systemAction, std::string_view("systemAction")},
        std::pair{Action::Kind::macro, std::string_view("macro")},
        std::pair{Action::Kind::openRing, std::string_view("openRing")},
        std::pair{Action::Kind::deviceControl, std::string_view("deviceControl")},
        std::pair{Action::Kind::runShortcut, std::string_view("runShortcut")},
        std::pair{Action::Kind::wifiConnect, std::string_view("wifiConnect")},
        std::pair{Action::Kind::openShortcutFolder, std::string_view("openShortcutFolder")},
    };
};

size_t qHash(const Action& action, size_t seed = 0) noexcept;

} // namespace tessarune

#include "Data/Models/MacroStep.hpp"
