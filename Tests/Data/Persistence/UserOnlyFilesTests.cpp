/*
 * Checks that what the program writes below its data and config folders carries no permission bits
 * for group or others. The one test writes through five storage paths under umask 022, restores
 * the mask, then walks both folders and reads the mode of each entry it finds.
 */
#include "Data/Persistence/SettingsPersistence.hpp"
#include "Data/Persistence/SettingsStore.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/AppendOnlyFile.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessarune;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    // A failed lstat gives 07777, so a path that cannot be read fails the checks instead of
    // passing them.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

} // namespace

// Menu items can hold text snippets: whatever the program makes in its folders is the user's alone,
// even under the usual umask that lets others read.
TEST(UserOnlyFiles, FoldersAndStoresTheProgramMakesAreUserOnly) {
    const mode_t previous = ::umask(022);
    const QString data = AppPaths::dataDir();
    const QString config = AppPaths::configDir();
    // With the folder absent, its mode must come from the calls below.
    ASSERT_FALSE(QFileInfo::exists(data));

    SettingsPersistence::writeJSON(JsonValue::object(), data + QStringLiteral("/nested/settings.json"));
    ASSERT_TRUE(UserDefaults(QStringLiteral("suite")).setBool(QStringLiteral("key"), true));
    {
        SettingsStore preferences(data + QStringLiteral("/preferences.json"));
        test::awaitTask(preferences.set(JsonValue(true), QStringLiteral("key")));
    }
    ASSERT_TRUE(AppendOnlyFile::appendLine(data + QStringLiteral("/records.jsonl"), "{}").isEmpty());
    { BoardStore boards(BoardsController::makeLiveContainer()); }
    ::umask(previous);

    int checked = 0;
    for (const QString& folder : {data, config}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(modeOf(folder), 0700u);
        QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            SCOPED_TRACE(path.toStdString());
            // 0077 keeps the group and other bits: 0600 leaves 0, 0644 would leave 044.
            EXPECT_EQ(modeOf(path) & 0077, 0u);
            ++checked;
        }
    }
    // Without a minimum count, an empty walk would pass.
    EXPECT_GE(checked, 6) << "the settings, the suite, the preferences, the records, the store and its folders";
}
