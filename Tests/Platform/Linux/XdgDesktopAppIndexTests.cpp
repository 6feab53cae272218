#include "Platform/Linux/XdgDesktopAppIndex.hpp"

#include "Support/TestEnvironment.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tessarune;

namespace {

class XdgDesktopAppIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        m_home = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        m_system = test::TemporaryXdgFolders::root() + QStringLiteral("/system");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_system + QStringLiteral(":relative/ignored")));
        m_system += QStringLiteral("/applications");
    }
    void TearDown() override { qputenv("XDG_DATA_DIRS", m_savedDataDirs); }

    static void write(const QString& folder, const QString& relativePath, const QByteArray& content) {
        const QString path = folder + u'/' + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray app(const QByteArray& name, const QByteArray& extra = {}) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + "\n" + extra;
    }

    QByteArray m_savedDataDirs;
    QString m_home;
    QString m_system;
};

QStringList ids(const std::vector<DesktopEntry>& entries) {
    QStringList result;
    for (const auto& entry : entries) {
        result.append(entry.id);
    }
    return result;
}

} // namespace

TEST_F(XdgDesktopAppIndexTest, EarlierFoldersHideLaterOnesAndDeletedEntriesDisappear) {
    write(m_home, "editor.desktop", app("HomeEditor"));
    write(m_system, "editor.desktop", app("SystemEditor"));
    write(m_system, "gone.desktop", app("Gone"));
    write(m_home, "gone.desktop", "[Desktop Entry]\nHidden=true\n");
    write(m_system, "kde/viewer.desktop", app("Viewer", "NoDisplay=true\n"));
    write(m_system, "missing.desktop", app("Missing", "TryExec=/nonexistent/program\n"));
    write(m_system, "link.desktop", "[Desktop Entry]\nType=Link\nName=L\n");
    write(m_system, "broken.desktop", "\xff\xfe\x00garbage");

    XdgDesktopAppIndex index;
    EXPECT_EQ(ids(index.entries()), QStringList({"editor", "kde-viewer"}));
    EXPECT_EQ(index.entry("editor")->name, "HomeEditor");
    EXPECT_EQ(index.entry("editor")->filePath, m_home + "/editor.desktop");
    EXPECT_TRUE(index.entry("kde-viewer")->noDisplay);
    EXPECT_FALSE(index.entry("gone"));

    write(m_home, "later.desktop", app("Later"));
    EXPECT_FALSE(index.entry("later"));
    index.reload();
    EXPECT_TRUE(index.entry("later"));
}

TEST_F(XdgDesktopAppIndexTest, WindowsMapByClassThenIdThenExecutable) {
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    write(m_home, "byclass.desktop", app("ByClass", "StartupWMClass=Special\n"));
    write(m_home, "plain.desktop", app("Plain"));
    write(m_home, "hiddenexe.desktop", app("HiddenExe", "NoDisplay=true\nTryExec=" + self.toUtf8() + "\n"));
    write(m_home, "byexe.desktop", "[Desktop Entry]\nType=Application\nName=ByExe\nExec=\"" + self.toUtf8() + "\" %U\n");
    XdgDesktopAppIndex index;
    const std::int32_t pid = getpid();

    auto keyOf = [&](const QString& instance, const QString& wmClass, std::optional<std::int32_t> windowPid) {
        return index.appKeyOf(WindowInfo{1, windowPid, instance, wmClass});
    };
    EXPECT_EQ(keyOf("special", "Special", pid), "byclass");
    EXPECT_EQ(keyOf("Special", "Other", pid), "byclass"); // the instance is tried after the class
    EXPECT_EQ(keyOf("plain", "Plain", pid), "plain");       // id, exact before case-insensitive
    EXPECT_EQ(keyOf("x", "unknown", pid), "byexe");          // a shown entry wins over NoDisplay
    EXPECT_EQ(index.applicationOf(WindowInfo{1, pid, "x", "unknown"}).executablePath, self);

    QFile::remove(m_home + "/byexe.desktop");
    index.reload();
    EXPECT_EQ(keyOf("x", "unknown", pid), "hiddenexe");
    QFile::remove(m_home + "/hiddenexe.desktop");
    index.reload();
    EXPECT_EQ(keyOf("x", "unknown", pid), "exec:" + self);
    EXPECT_EQ(keyOf("x", "unknown", std::nullopt), std::nullopt);
    EXPECT_EQ(keyOf("x", "unknown", 0x7ffffff0), std::nullopt);
}
