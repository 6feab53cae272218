#pragma once

#include "Utilities/EnumText.hpp"

#include <QString>

#include <exception>
#include <string>

namespace tessarune {

// Why an action did not run. Carries no words for the user: whoever reports it words it.
class ActionExecutorError : public std::exception {
public:
    enum class Kind {
        launchFailed,       // payload: the bundle identifier
        openFailed,         // payload: the URL
        notImplemented,     // payload: the action; nothing throws it
        windowOpFailed,     // payload: the window operation's raw value
        systemOpFailed,     // payload: the system operation's raw value
        deviceOpFailed,     // payload: the device's name
        shortcutRunFailed,  // payload: the Shortcut's name
        wifiOpFailed,       // payload: the network name
        accessibilityDenied,
        cgEventFailed,
        targetNotFrontmost,
        secureInputActive,
        unconfigured,
    };

    explicit ActionExecutorError(Kind kind, QString payload = {});

    static ActionExecutorError launchFailed(QString bundleID) { return ActionExecutorError(Kind::launchFailed, bundleID); }
    static ActionExecutorError openFailed(QString url) { return ActionExecutorError(Kind::openFailed, url); }
    static ActionExecutorError notImplemented(QString action) { return ActionExecutorError(Kind::notImplemented, action); }
    static ActionExecutorError windowOpFailed(QString op) { return ActionExecutorError(Kind::windowOpFailed, op); }
    static ActionExecutorError systemOpFailed(QString op) { return ActionExecutorError(Kind::systemOpFailed, op); }
    static ActionExecutorError deviceOpFailed(QString name) { return ActionExecutorError(Kind::deviceOpFailed, name); }
    static ActionExecutorError shortcutRunFailed(QString name) { return ActionExecutorError(Kind::shortcutRunFailed, name); }
    static ActionExecutorError wifiOpFailed(QString ssid) { return ActionExecutorError(Kind::wifiOpFailed, ssid); }

    Kind kind() const { return m_kind; }
    // Empty for the cases without a payload.
    const QString& payload() const { return m_payload; }
    // The case name, with the payload in parentheses when there is one (for logs).
    const char* what() const noexcept override { return m_description.c_str(); }

    friend bool operator==(const ActionExecutorError& a, const ActionExecutorError& b) {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    Kind m_kind;
    QString m_payload;
    std::string m_description;
};

template <>
struct EnumText<ActionExecutorError::Kind> {
    using K = ActionExecutorError::Kind;
    static constexpr std::array table{
        std::pair{K::launchFailed, std::string_view("launchFailed")},
        std::pair{K::openFailed, std::string_view("openFailed")},
        std::pair{K::notImplemented, std::string_view("notImplemented")},
        std::pair{K::windowOpFailed, std::string_view("windowOpFailed")},
        std::pair{K::systemOpFailed, std::string_view("systemOpFailed")},
        std::pair{K::deviceOpFailed, std::string_view("deviceOpFailed")},
        std::pair{K::shortcutRunFailed, std::string_view("shortcutRunFailed")},
        std::pair{K::wifiOpFailed, std::string_view("wifiOpFailed")},
        std::pair{K::accessibilityDenied, std::string_view("accessibilityDenied")},
        std::pair{K::cgEventFailed, std::string_view("cgEventFailed")},
        std::pair{K::targetNotFrontmost, std::string_view("targetNotFrontmost")},
        std::pair{K::secureInputActive, std::string_view("secureInputActive")},
        std::pair{K::unconfigured, std::string_view("unconfigured")},
    };
};

} // namespace tessarune
