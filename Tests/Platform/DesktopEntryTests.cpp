/*
 * Checks how a desktop entry becomes a command that can be started. parse reads the main group of
 * the file and undoes the string escapes, and command() then hands the stored Exec line and the
 * entry's own values to parseExec, which splits it into a program and its arguments. The tests
 * also run parseExec by itself, with and without such values, and cover how a file's path becomes
 * its id and which files are refused.
 */
#include "Platform/DesktopEntry.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// `expected` without a value means that the whole line has to be refused, not that it gives an
// empty command.
struct ExecCase {
    const char* exec;
    std::optional<DesktopCommand> expected;
};

DesktopCommand command(const QString& program, const QStringList& arguments = {}) {
    return DesktopCommand{program, arguments};
}

} // namespace

TEST(DesktopEntryTest, ExecSplitsByTheQuotingRulesAndDropsFieldCodes) {
    // A word made of a dropped code alone vanishes, while one with other text keeps that text:
    // "--rate=100%% %f" leaves the single argument "--rate=100%", and "--file=%f" leaves
    // "--file=". A quoted empty word stays as an argument but is refused as the program. An
    // unknown code, a lone % at the end and an open quote refuse the line.
    const std::vector<ExecCase> cases = {
        {"firefox %u", command(QStringLiteral("firefox"))},
        {"gimp-2.10 %U --new", command(QStringLiteral("gimp-2.10"), {QStringLiteral("--new")})},
        {"  spaced   out  ", command(QStringLiteral("spaced"), {QStringLiteral("out")})},
        {R"("/opt/My App/bin/app" --title "a \"quoted\" word")", command(QStringLiteral("/opt/My App/bin/app"), {QStringLiteral("--title"), QStringLiteral(R"(a "quoted" word)")})},
        {R"(app "back\\slash" "\$HOME" "\`tick\`")", command(QStringLiteral("app"), {QStringLiteral(R"(back\slash)"), QStringLiteral("$HOME"), QStringLiteral("`tick`")})},
        {"app --rate=100%% %f", command(QStringLiteral("app"), {QStringLiteral("--rate=100%")})},
        {R"(app "" x)", command(QStringLiteral("app"), {QStringLiteral(""), QStringLiteral("x")})},
        {"app %i %c %k %F %D %N %n %d %v %m", command(QStringLiteral("app"))},
        {"app --file=%f", command(QStringLiteral("app"), {QStringLiteral("--file=")})},
        {"sh -c 'echo one; echo two'", command(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo one; echo two")})},
        {"app ;rm", command(QStringLiteral("app"), {QStringLiteral(";rm")})},
        {"", std::nullopt},
        {"%f", std::nullopt},
        {R"(app "unterminated)", std::nullopt},
        {"app 'unterminated", std::nullopt},
        {"app %z", std::nullopt},
        {"app 100%", std::nullopt},
        {R"("" arg)", std::nullopt},
    };
    for (const ExecCase& c : cases) {
        EXPECT_EQ(DesktopEntry::parseExec(QString::fromUtf8(c.exec)), c.expected) << c.exec;
    }
}

TEST(DesktopEntryTest, IdsJoinSubfoldersWithDashes) {
    EXPECT_EQ(DesktopEntry::idForRelativePath(QStringLiteral("firefox.desktop")), QStringLiteral("firefox"));
    EXPECT_EQ(DesktopEntry::idForRelativePath(QStringLiteral("org.gnome.Nautilus.desktop")), QStringLiteral("org.gnome.Nautilus"));
    EXPECT_EQ(DesktopEntry::idForRelativePath(QStringLiteral("kde/foo/bar.desktop")), QStringLiteral("kde-foo-bar"));
    // The next three give no id: the suffix is not .desktop, nothing is left before the suffix, or
    // the path is absolute and not relative.
    EXPECT_EQ(DesktopEntry::idForRelativePath(QStringLiteral("notes.txt")), std::nullopt);
    EXPECT_EQ(DesktopEntry::idForRelativePath(QStringLiteral(".desktop")), std::nullopt);
    EXPECT_EQ(DesktopEntry::idForRelativePath(QStringLiteral("/abs/x.desktop")), std::nullopt);
}

TEST(DesktopEntryTest, ParseReadsTheEntryGroupOnly) {
    const QByteArray file = R"(# comment
[Desktop Entry]
Type = Application
Name=Text\sEditor
Name[de]=Texteditor
Exec="/opt/my app/edit" "a\\\\b" %F
Icon=accessories-text-editor
StartupWMClass=Edit
TryExec=edit
NoDisplay=true
Path=/srv/work\sdir
Terminal=true
Categories=System;;TerminalEmulator;
Name=Second name is ignored

[Desktop Action new]
Name=New Window
Exec=edit --new
)";
    const auto entry = DesktopEntry::parse(QStringLiteral("edit"), file);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, QStringLiteral("edit"));
    EXPECT_EQ(entry->name, QStringLiteral("Text Editor"));
    EXPECT_EQ(entry->icon, QStringLiteral("accessories-text-editor"));
    EXPECT_EQ(entry->startupWMClass, QStringLiteral("Edit"));
    EXPECT_EQ(entry->tryExec, QStringLiteral("edit"));
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->workingDirectory, QStringLiteral("/srv/work dir"));
    EXPECT_TRUE(entry->terminal);
    // The empty part between the two semicolons and the one after the last are dropped.
    EXPECT_EQ(entry->categories, (QStringList{QStringLiteral("System"), QStringLiteral("TerminalEmulator")}));
    // String escapes first (\\\\ is \\), then the Exec quoting (\\ inside quotes is \).
    EXPECT_EQ(entry->command(), command(QStringLiteral("/opt/my app/edit"), {QStringLiteral(R"(a\b)")}));
    // The entry's own codes take its values.
    DesktopEntry withCodes = *entry;
    // `exec` holds the line after the string escapes are undone, so only the Exec quoting and the
    // codes are left for command() to handle. %i becomes two arguments, --icon and the icon's
    // name.
    withCodes.exec = QStringLiteral("edit %i --caption %c");
    EXPECT_EQ(withCodes.command(), command(QStringLiteral("edit"), {QStringLiteral("--icon"), QStringLiteral("accessories-text-editor"), QStringLiteral("--caption"), QStringLiteral("Text Editor")}));
}

TEST(DesktopEntryTest, TheEntrysOwnFieldCodesTakeItsIconNameAndFile) {
    // The values are in the order icon, name, file, for %i, %c and %k. The name has a space on
    // purpose: "--name=%c" has to stay one argument, so a value is put in without splitting the
    // word again.
    const DesktopEntry::FieldValues values{QStringLiteral("editor-icon"), QStringLiteral("Text Editor"), QStringLiteral("/usr/share/applications/edit.desktop")};
    const std::vector<ExecCase> cases = {
        {"edit %i %U", command(QStringLiteral("edit"), {QStringLiteral("--icon"), QStringLiteral("editor-icon")})},
        {"edit --name=%c %k", command(QStringLiteral("edit"), {QStringLiteral("--name=Text Editor"), QStringLiteral("/usr/share/applications/edit.desktop")})},
        {R"(edit "%c")", command(QStringLiteral("edit"), {QStringLiteral("Text Editor")})},
        {"edit --x%i", command(QStringLiteral("edit"), {QStringLiteral("--x")})}, // %i inside a word has nothing to stand for
    };
    for (const ExecCase& c : cases) {
        // The values go in by pointer. Without one, as in the first test, the same three codes are
        // dropped like the others.
        EXPECT_EQ(DesktopEntry::parseExec(QString::fromUtf8(c.exec), &values), c.expected) << c.exec;
    }
    // Without an icon, %i stands for nothing.
    const DesktopEntry::FieldValues noIcon{QStringLiteral(""), QStringLiteral("Edit"), QStringLiteral("")};
    EXPECT_EQ(DesktopEntry::parseExec(QStringLiteral("edit %i %k x"), &noIcon), command(QStringLiteral("edit"), {QStringLiteral("x")}));
}

TEST(DesktopEntryTest, ParseRefusesWhatIsNoApplication) {
    EXPECT_FALSE(DesktopEntry::parse(QStringLiteral("x"), "[Desktop Entry]\nType=Link\nName=Site\nURL=https://a\n"));
    EXPECT_FALSE(DesktopEntry::parse(QStringLiteral("x"), "[Desktop Entry]\nType=Application\nExec=x\n"));
    EXPECT_FALSE(DesktopEntry::parse(QStringLiteral("x"), "[Desktop Action a]\nType=Application\nName=A\n"));
    // The explicit length keeps the bytes after the NUL in the middle, where a conversion from a
    // plain C string would stop.
    EXPECT_FALSE(DesktopEntry::parse(QStringLiteral("x"), QByteArray("\xff\xfe garbage \0 [", 15)));
    // A hidden entry counts as deleted but is kept to hide others of its id.
    const auto hidden = DesktopEntry::parse(QStringLiteral("x"), "[Desktop Entry]\nHidden=true\n");
    // Type and Name are absent here, yet the entry is kept, while the lines above are refused for
    // less. The check also guards the access below.
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);
}
