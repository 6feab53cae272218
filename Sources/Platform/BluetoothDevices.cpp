/*
 * Checks the text of a Bluetooth address and brings it into one spelling, so that two spellings of
 * the same address compare equal.
 */
#include "Platform/BluetoothDevices.hpp"

namespace tessarune {

namespace {

bool isHexDigit(QChar c) {
    // Plain ASCII ranges, because QChar::isDigit() would also accept the digits of other scripts.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

std::optional<QString> BluetoothDevices::canonicalAddress(const QString& address) {
    constexpr qsizetype length = 17; // "AA:BB:CC:DD:EE:FF"
    if (address.size() != length) {
        return std::nullopt;
    }
    QString canonical;
    canonical.reserve(length);
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = address[i];
        // Positions 2, 5, 8, 11 and 14 hold separators. The two kinds may be mixed:
        // "aa-bb:cc-dd-ee-ff" becomes "AA:BB:CC:DD:EE:FF".
        if (i % 3 == 2) {
            if (c != QLatin1Char(':') && c != QLatin1Char('-')) {
                return std::nullopt;
            }
            canonical.append(QLatin1Char(':'));
        } else {
            if (!isHexDigit(c)) {
                return std::nullopt;
            }
            canonical.append(c.toUpper());
        }
    }
    return canonical;
}

} // namespace tessarune
