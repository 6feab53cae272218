#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessarune {

// What the command line asks for before anything starts: `--help` and `--version` print their text
// and end the program, as Linux programs do; it needs no display for them.
namespace CommandLine {

// The text to print to standard output for these arguments (the program's name first), absent when
// the program is to start. `--help` wins over `--version`.
std::optional<QString> immediateOutput(const QStringList& arguments);

QString helpText();
QString versionText();

} // namespace CommandLine

} // namespace tessarune
