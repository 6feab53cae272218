#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/FakeTool.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;

// The program holds the desktop's tools back until its triggers are bound: the index reads the
// applications folders meanwhile, asks the tools only once released, and then once.
TEST(HeldToolQuestions, TheToolsAreAskedOnlyOnceReleased) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/held-tools");
    QDir().mkpath(folder);
    const QString asked = folder + QStringLiteral("/asked");
    const QByteArray note = "echo \"$0\" >> '" + QFile::encodeName(asked) + "'\n";
    const XdgDefaultApplications::Tools tools{
        test::writeScript(folder + QStringLiteral("/xdg-settings"), note + "printf 'firefox.desktop'\n"),
        test::writeScript(folder + QStringLiteral("/xdg-mime"), note + "printf 'org.gnome.Nautilus.desktop'\n")};

    XdgDesktopAppIndex index(tools);
    index.holdToolQuestions();
    int published = 0;
    QObject::connect(&index, &XdgDesktopAppIndex::desktopDefaultsPublished, [&] { ++published; });
    // An index that is not held, asking the same tools: once it has its answer, the held one would
    // have had its own.
    XdgDesktopAppIndex control(tools);
    int controlPublished = 0;
    QObject::connect(&control, &XdgDesktopAppIndex::desktopDefaultsPublished, [&] { ++controlPublished; });
    ASSERT_TRUE(test::spinUntil([&] { return index.generation() >= 1; })) << "the folders are read all the same";
    index.reload();
    ASSERT_TRUE(test::spinUntil([&] { return index.generation() >= 2 && controlPublished == 1; }));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(test::readFile(asked).count('\n'), 2) << "only the control asked";

    index.releaseToolQuestions();
    ASSERT_TRUE(test::spinUntil([&] { return published == 1; }));
    EXPECT_EQ(index.desktopDefaults(), (DesktopDefaults{QStringLiteral("firefox"), QStringLiteral("org.gnome.Nautilus")}));
    EXPECT_EQ(test::readFile(asked).count('\n'), 4) << "each tool once for the readings made while held";
}
