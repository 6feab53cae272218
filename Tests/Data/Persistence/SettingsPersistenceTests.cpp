/*
 * Covers two layers of settings storage. SettingsPersistence reads and writes JSON at a path and
 * throws a distinct error for each kind of failure, while an absent file simply reads as nothing.
 * SettingsFile sits above it: an unreadable file is logged and reads as nothing, and the next
 * write first moves the old content to a backup name. That makes the order matter, as the read is
 * what notices the damage and the write is what acts on it.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Persistence/SettingsFile.hpp"
#include "Data/Persistence/SettingsPersistence.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

QString root() {
    return test::TemporaryXdgFolders::root();
}



} // namespace

TEST(SettingsPersistence, WritesSortedPrettyJsonIntoNewFoldersAndReadsItBack) {
    const QString path = root() + QStringLiteral("/a/b/settings.json");
    EXPECT_EQ(SettingsPersistence::readJSONValue(path), std::nullopt) << "no file is no error";
    // Neither "a" nor "b" exists yet, and the keys are given out of order at both levels, so the
    // sorting has to reach nested objects.
    SettingsPersistence::writeJSON(JsonValue{{"zeta", 1}, {"alpha", {{"y", "/"}, {"x", true}}}}, path);
    const QByteArray text = test::readFile(path);
    EXPECT_LT(text.indexOf("\"alpha\""), text.indexOf("\"zeta\""));
    EXPECT_LT(text.indexOf("\"x\""), text.indexOf("\"y\""));
    EXPECT_TRUE(text.contains('\n')) << "pretty printed";
    EXPECT_EQ(SettingsPersistence::readJSON(path, [](const JsonReader& r) { return r.integer<int>("zeta"); }), 1);
}

TEST(SettingsPersistence, FailuresAreThrownAndLeaveTheOldFile) {
    const QString path = root() + QStringLiteral("/settings.json");
    test::writeFile(path, "");
    EXPECT_THROW(SettingsPersistence::readJSONValue(path), DecodeError) << "an empty file is not absent";

    test::writeFile(path, "[1]");
    try {
        // The byte 0xFF never occurs in valid UTF-8, so the value cannot be encoded. The check
        // after the block shows that the old "[1]" is still there.
        SettingsPersistence::writeJSON(JsonValue(std::string("\xff")), path);
        ADD_FAILURE() << "invalid text was written";
    } catch (const SettingsPersistenceError& error) {
        EXPECT_EQ(error.kind(), SettingsPersistenceError::Kind::encodingFailed);
    }
    EXPECT_EQ(test::readFile(path), "[1]");

    const QString blocked = path + QStringLiteral("/inner.json"); // a file stands where the folder belongs
    try {
        SettingsPersistence::writeJSON(JsonValue::array(), blocked);
        ADD_FAILURE() << "wrote below a file";
    } catch (const SettingsPersistenceError& error) {
        EXPECT_EQ(error.kind(), SettingsPersistenceError::Kind::folderCreationFailed);
    }

    // A folder exists at the path, so it must count as a failed read and not as an absent file.
    QDir().mkpath(root() + QStringLiteral("/folder.json"));
    try {
        SettingsPersistence::readJSONValue(root() + QStringLiteral("/folder.json"));
        ADD_FAILURE() << "read a folder";
    } catch (const SettingsPersistenceError& error) {
        EXPECT_EQ(error.kind(), SettingsPersistenceError::Kind::readFailed);
    }
}

TEST(SettingsFile, UnreadableFileIsLoggedAndSetAsideBeforeItIsReplaced) {
    const QString path = root() + QStringLiteral("/global_hotkey.json");
    // Accepts only an array of strings, so text that is valid JSON can still fail to decode.
    const auto readArray = [](const JsonReader& r) { return r.array([](const JsonReader& e) { return e.string(); }); };

    test::writeFile(path, "{not json");
    {
        LogCapture log;
        SettingsFile file(path);
        EXPECT_EQ(file.read(readArray), std::nullopt);
        EXPECT_EQ(log.countContaining(QStringLiteral("global_hotkey.json cannot be read")), 1);
        EXPECT_EQ(test::readFile(path), "{not json") << "reading changes nothing";
        // This first write after the failed read sets the old bytes aside before replacing them.
        file.write(JsonValue::array());
        EXPECT_EQ(test::readFile(path + QStringLiteral(".corrupt-backup")), "{not json");
        EXPECT_EQ(log.countContaining(QStringLiteral("set aside as global_hotkey.json.corrupt-backup")), 1);
        // The file now holds what this object wrote, so a second write must not overwrite the
        // backup with it.
        file.write(JsonValue::array({"a"}));
        EXPECT_EQ(test::readFile(path + QStringLiteral(".corrupt-backup")), "{not json") << "set aside once";
    }

    test::writeFile(path, R"(["a", 2])"); // JSON, but not what the file must hold
    // A new object knows nothing of the earlier damage and has to find the new one through its own
    // read.
    SettingsFile second(path);
    EXPECT_EQ(second.read(readArray), std::nullopt);
    second.write(JsonValue::array());
    EXPECT_EQ(test::readFile(path + QStringLiteral(".corrupt-backup")), "{not json") << "the earlier backup is kept";
    // The plain backup name is taken, so the second backup gets a further suffix after
    // "corrupt-backup-"; the pattern matches only such names.
    const QStringList backups =
        QDir(root()).entryList({QStringLiteral("global_hotkey.json.corrupt-backup-*")}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(test::readFile(root() + u'/' + backups.front()), R"(["a", 2])");

    SettingsFile readable(path);
    // The file holds the empty array written last, and an empty list is a successful read,
    // distinct from nothing.
    EXPECT_EQ(readable.read(readArray), std::vector<QString>{});
    EXPECT_FALSE(readable.awaitsSettingAside());
}
