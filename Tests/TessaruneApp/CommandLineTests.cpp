/*
 * Checks which argument lists make the program answer with text at once and which let it start:
 * immediateOutput gives the help or version text for the former and nullopt for the latter. A
 * table pairs each list with its expected answer, and the fixed parts of both texts are checked
 * after it.
 */
#include "TessaruneApp/CommandLine.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

TEST(CommandLine, HelpAndVersionEndAtOnceAndEverythingElseStarts) {
    const QString help = CommandLine::helpText();
    const QString version = CommandLine::versionText();
    // Help wins over version even when --version comes first, and it is found behind another
    // option too; a list with neither, such as --self-test-ring --sparse, gives nullopt.
    const struct {
        QStringList arguments;
        std::optional<QString> output;
    } cases[] = {
        {{QStringLiteral("tessarune"), QStringLiteral("--help")}, help},
        {{QStringLiteral("tessarune"), QStringLiteral("-h")}, help},
        {{QStringLiteral("tessarune"), QStringLiteral("--version")}, version},
        {{QStringLiteral("tessarune"), QStringLiteral("--version"), QStringLiteral("--help")}, help},
        {{QStringLiteral("tessarune"), QStringLiteral("--self-test-ring"), QStringLiteral("--help")}, help},
        {{QStringLiteral("tessarune")}, std::nullopt},
        {{QStringLiteral("tessarune"), QStringLiteral("--self-test-ring"), QStringLiteral("--sparse")}, std::nullopt},
        {{QStringLiteral("--help")}, std::nullopt}, // the program's own name is not an option
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandLine::immediateOutput(c.arguments), c.output) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_TRUE(version.startsWith(QStringLiteral("Tessarune ")));
    EXPECT_TRUE(version.endsWith(QLatin1Char('\n')));
    for (const char* option : {"--self-test-keystroke", "--seed-default-board", "--self-test-ring", "--empty", "--sparse",
                               "--default-seed", "Ctrl+Shift+Space"}) {
        EXPECT_TRUE(help.contains(QString::fromLatin1(option))) << option;
    }
}
