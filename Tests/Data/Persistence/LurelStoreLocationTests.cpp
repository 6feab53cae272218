/*
 * Checks that asking for a store path creates the program folder below XDG_DATA_HOME but not the
 * file itself, and that a folder that cannot be created raises StoreLocationError.
 */
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tessarune;

TEST(LurelStoreLocation, MakesTheProgramFolderAndNamesTheFileInIt) {
    const QString dataHome = test::TemporaryXdgFolders::root() + QStringLiteral("/fresh/share");
    // Must be set before the call, since the path follows this variable. Neither "fresh" nor
    // "share" is created here, so the missing parents have to be made too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString path = LurelStoreLocation::url(QStringLiteral("boards.store"));
    EXPECT_EQ(path, dataHome + QStringLiteral("/Tessarune/boards.store"));
    EXPECT_TRUE(QFileInfo(dataHome + QStringLiteral("/Tessarune")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(LurelStoreLocation::url(QStringLiteral("boards.store")), path) << "an existing folder is no failure";
}

TEST(LurelStoreLocation, FolderThatCannotBeMadeIsThrown) {
    const QString blocker = test::TemporaryXdgFolders::root() + QStringLiteral("/blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The data folder is now a regular file, so no folder can be created below it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    EXPECT_THROW(LurelStoreLocation::url(QStringLiteral("boards.store")), StoreLocationError);
}
