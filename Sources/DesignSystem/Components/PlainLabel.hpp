#pragma once

#include "DesignSystem/Typography.hpp"

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tessarune {

// A wrapped plain-text label in the Settings text colour at the given size and opacity: outside text
// (names, queries) is never read as markup.
QLabel* plainLabel(const QString& text, double size, double opacity, QWidget* parent,
                   QFont::Weight weight = QFont::Normal);

} // namespace tessarune
