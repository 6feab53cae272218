/*
 * Answers the options that need nothing else started: the caller passes the full argument list and
 * gets back text to print, or nothing when the program should go on.
 */
#include "TessaruneApp/CommandLine.hpp"

#include "Distribution/AppVersion.hpp"

namespace tessarune::CommandLine {

std::optional<QString> immediateOutput(const QStringList& arguments) {
    // Drops the program's name; `mid` on an empty list gives an empty list, so no arguments at all
    // also means start.
    const QStringList options = arguments.mid(1);
    if (options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"))) {
        return helpText();
    }
    if (options.contains(QStringLiteral("--version"))) {
        return versionText();
    }
    // Other options, such as `--self-test-ring`, end up here too and do not stop the start.
    return std::nullopt;
}

QString helpText() {
    return QStringLiteral(
        "Usage: tessarune [--help | --version]\n"
        "       tessarune --self-test-keystroke | --seed-default-board\n"
        "       tessarune --self-test-ring [--empty | --sparse | --default-seed]\n"
        "\n"
        "Tessarune waits in the background and opens a ring of actions at the mouse pointer when\n"
        "Ctrl+Shift+Space is pressed or the middle mouse button is held. Started again while it runs,\n"
        "it opens its Settings window. Ctrl+Q in one of its windows, or SIGTERM, ends it.\n"
        "\n"
        "  --help                 print this help and exit\n"
        "  --version              print the version and exit\n"
        "  --self-test-keystroke  send a key combination to a text editor it opens, print the result\n"
        "  --seed-default-board   add the default global board when there is none, print the result\n"
        "  --self-test-ring       show the ring with sample items at the screen's centre for 5 s\n"
        "                         (--empty: no items, --sparse: a few, --default-seed: the starter menu)\n");
}

QString versionText() {
    // Both values go in through one `arg` call, so a `%2` inside the version string would not be
    // taken for a placeholder.
    return QStringLiteral("Tessarune %1 (%2)\n").arg(AppVersion::shortVersion(), AppVersion::build());
}

} // namespace tessarune::CommandLine
