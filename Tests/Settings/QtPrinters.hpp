#pragma once

#include <QString>

#include <ostream>

// Readable failure messages for Qt text (found by argument-dependent lookup on QString).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
