#pragma once

#include <QString>

namespace tessarune {

// Tabs and Unicode space separators (the ideographic space of Japanese input included) removed from
// both ends; line breaks stay.
QString trimBlanks(const QString& text);
bool isBlank(QChar c);

} // namespace tessarune
