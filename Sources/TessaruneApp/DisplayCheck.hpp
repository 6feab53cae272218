#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessarune::DisplayCheck {

// Why no X display can be reached (no DISPLAY, a refused connection); absent when one can. Checked
// before the toolkit starts, which would otherwise abort the process.
std::optional<QString> unreachableReason(const QByteArray& display);

} // namespace tessarune::DisplayCheck
