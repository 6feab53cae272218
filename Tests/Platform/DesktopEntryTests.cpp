#include "Platform/DesktopEntry.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

struct ExecCase {
    const char* exec;
    std::optional<DesktopCommand> expected;
};

DesktopCommand command(const QString& program, const QStringList& arguments = {}) {
    return DesktopCommand{program, arguments};
}

} // namespace

TEST(DesktopEntryTest, ExecSplitsByTheQuotingRulesAndDropsFieldCodes) {
    const std::vector<ExecCase> cases = {
        {"firefox %u", command("firefox")},
        {"gimp-2.10 %U --new", command("gimp-2.10", {"--new"})},
        {"  spaced   out  ", command("spaced", {"out"})},
        {R"("/opt/My App/bin/app" --title "a \"quoted\" word")", command("/opt/My App/bin/app", {"--title", R"(a "quoted" word)"})},
        {R"(app "back\\slash" "\$HOME" "\`tick\`")", command("app", {R"(back\slash)", "$HOME", "`tick`"})},
        {"app --rate=100%% %f", command("app", {"--rate=100%"})},
        {R"(app "" x)", command("app", {"", "x"})},
        {"app %i %c %k %F %D %N %n %d %v %m", command("app")},
        {"app --file=%f", command("app", {"--file="})},
        {"sh -c 'echo one; echo two'", command("sh", {"-c", "echo one; echo two"})},
        {"app ;rm", command("app", {";rm"})},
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
    EXPECT_EQ(DesktopEntry::idForRelativePath("firefox.desktop"), "firefox");
    EXPECT_EQ(DesktopEntry::idForRelativePath("org.gnome.Nautilus.desktop"), "org.gnome.Nautilus");
    EXPECT_EQ(DesktopEntry::idForRelativePath("kde/foo/bar.desktop"), "kde-foo-bar");
    EXPECT_EQ(DesktopEntry::idForRelativePath("notes.txt"), std::nullopt);
    EXPECT_EQ(DesktopEntry::idForRelativePath(".desktop"), std::nullopt);
    EXPECT_EQ(DesktopEntry::idForRelativePath("/abs/x.desktop"), std::nullopt);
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
Name=Second name is ignored

[Desktop Action new]
Name=New Window
Exec=edit --new
)";
    const auto entry = DesktopEntry::parse("edit", file);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "edit");
    EXPECT_EQ(entry->name, "Text Editor");
    EXPECT_EQ(entry->icon, "accessories-text-editor");
    EXPECT_EQ(entry->startupWMClass, "Edit");
    EXPECT_EQ(entry->tryExec, "edit");
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->workingDirectory, "/srv/work dir");
    EXPECT_TRUE(entry->terminal);
    // String escapes first (\\\\ is \\), then the Exec quoting (\\ inside quotes is \).
    EXPECT_EQ(entry->command(), command("/opt/my app/edit", {R"(a\b)"}));
    // The entry's own codes take its values.
    DesktopEntry withCodes = *entry;
    withCodes.exec = QStringLiteral("edit %i --caption %c");
    EXPECT_EQ(withCodes.command(), command("edit", {"--icon", "accessories-text-editor", "--caption", "Text Editor"}));
}

TEST(DesktopEntryTest, TheEntrysOwnFieldCodesTakeItsIconNameAndFile) {
    const DesktopEntry::FieldValues values{"editor-icon", "Text Editor", "/usr/share/applications/edit.desktop"};
    const std::vector<ExecCase> cases = {
        {"edit %i %U", command("edit", {"--icon", "editor-icon"})},
        {"edit --name=%c %k", command("edit", {"--name=Text Editor", "/usr/share/applications/edit.desktop"})},
        {R"(edit "%c")", command("edit", {"Text Editor"})},
        {"edit --x%i", command("edit", {"--x"})}, // %i inside a word has nothing to stand for
    };
    for (const ExecCase& c : cases) {
        EXPECT_EQ(DesktopEntry::parseExec(QString::fromUtf8(c.exec), &values), c.expected) << c.exec;
    }
    // Without an icon, %i stands for nothing.
    const DesktopEntry::FieldValues noIcon{"", "Edit", ""};
    EXPECT_EQ(DesktopEntry::parseExec("edit %i %k x", &noIcon), command("edit", {"x"}));
}

TEST(DesktopEntryTest, ParseRefusesWhatIsNoApplication) {
    EXPECT_FALSE(DesktopEntry::parse("x", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://a\n"));
    EXPECT_FALSE(DesktopEntry::parse("x", "[Desktop Entry]\nType=Application\nExec=x\n"));
    EXPECT_FALSE(DesktopEntry::parse("x", "[Desktop Action a]\nType=Application\nName=A\n"));
    EXPECT_FALSE(DesktopEntry::parse("x", QByteArray("\xff\xfe garbage \0 [", 15)));
    // A hidden entry counts as deleted but is kept to hide others of its id.
    const auto hidden = DesktopEntry::parse("x", "[Desktop Entry]\nHidden=true\n");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);
}
