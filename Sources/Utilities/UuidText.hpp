#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tessarune {

// Canonical UUID text: 36 characters, upper-case hex, no braces.
QString uuidText(const QUuid& uuid);

// Accepts exactly 8-4-4-4-12 hex digits in either case; braces or any other form read as nothing.
std::optional<QUuid> uuidFromText(QStringView text);

} // namespace tessarune
