/*
 * Carries the reason a window operation failed as an exception whose what() text is the name of
 * its kind. The kind alone decides equality, and the table below supplies the text.
 */
#pragma once

#include "Utilities/EnumText.hpp"

#include <exception>

namespace tessarune {

// Why a window could not be moved or sized. The executor tells only accessibilityDenied apart.
class WindowManagementError : public std::exception {
public:
    enum class Kind {
        accessibilityDenied,
        noFocusedWindow,
        noScreen,
        axSetFailed,
    };

    explicit WindowManagementError(Kind kind)
        : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    const char* what() const noexcept override;

    friend bool operator==(const WindowManagementError& a, const WindowManagementError& b) {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

// Must stand between the class, whose Kind it names, and the definition of what(), which needs the
// table through rawText.
template <>
struct EnumText<WindowManagementError::Kind> {
    static constexpr std::array table{
        std::pair{WindowManagementError::Kind::accessibilityDenied, std::string_view("accessibilityDenied")},
        std::pair{WindowManagementError::Kind::noFocusedWindow, std::string_view("noFocusedWindow")},
        std::pair{WindowManagementError::Kind::noScreen, std::string_view("noScreen")},
        std::pair{WindowManagementError::Kind::axSetFailed, std::string_view("axSetFailed")},
    };
};

inline const char* WindowManagementError::what() const noexcept {
    // A string_view does not promise a terminating null; this works as a C string because the
    // table's views cover whole string literals.
    return rawText(m_kind).data();
}

} // namespace tessarune
