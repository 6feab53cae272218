#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// What a caught failure says about itself, for the log: its what() text, or a stand-in when it is
// not a std::exception.
inline QString exceptionText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace tessarune
