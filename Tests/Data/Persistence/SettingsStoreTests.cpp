/*
 * Exercises the key-value SettingsStore against a real file. Each value is kept as the Base64 of
 * its JSON text in one flat object, and the store answers from a cache that it writes out whole
 * after a change. Problems with the file do not reach the caller: they are logged, and the cache
 * goes on serving the session. What happens to the file depends on the damage: undecodable content
 * is copied aside and replaced, whereas a file that cannot be read at all is left alone.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Persistence/SettingsStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/JsonReader.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

QString settingsPath() {
    return test::TemporaryXdgFolders::root() + QStringLiteral("/Settings.json");
}

// Reads the disk directly, past the store's cache, so the tests see what was really written.
JsonValue fileObject() {
    return parseJson(test::readFile(settingsPath()));
}

} // namespace

TEST(SettingsStore, StoresEachValueAsBase64OfItsJsonAndReadsItBackInANewStore) {
    {
        SettingsStore store(settingsPath());
        EXPECT_EQ(test::awaitTask(store.get(QStringLiteral("flag"))), std::nullopt);
        EXPECT_FALSE(QFile::exists(settingsPath())) << "reading writes nothing";
        test::awaitTask(store.set(JsonValue(true), QStringLiteral("flag")));
        // The text is the Base64 of the four characters of the JSON value true.
        EXPECT_EQ(fileObject(), JsonValue::parse(R"({"flag":"dHJ1ZQ=="})"));
        test::awaitTask(store.set(JsonValue::parse(R"({"n":[1,2],"s":"テキスト"})"), QStringLiteral("obj")));
        test::awaitTask(store.set(JsonValue(3), QStringLiteral("flag")));
        // The bytes EF BB BF are U+FEFF in UTF-8, so both key and value start with a mark that a
        // text decoder might strip.
        test::awaitTask(store.set(JsonValue("\xEF\xBB\xBFtext"), QStringLiteral("\uFEFFmarked")));
    }
    // The first store is gone by now, so these values can only come from the file.
    SettingsStore reopened(settingsPath());
    EXPECT_EQ(test::awaitTask(reopened.get(QStringLiteral("\uFEFFmarked"))), JsonValue("\xEF\xBB\xBFtext"))
        << "a key's leading U+FEFF stays";
    test::awaitTask(reopened.remove(QStringLiteral("\uFEFFmarked")));
    EXPECT_EQ(test::awaitTask(reopened.get(QStringLiteral("flag"))), JsonValue(3));
    EXPECT_EQ(test::awaitTask(reopened.get(QStringLiteral("obj"))), JsonValue::parse(R"({"n":[1,2],"s":"テキスト"})"));
    // No temporary file may remain beside the settings after the writes.
    EXPECT_FALSE(QFile::exists(settingsPath() + QStringLiteral(".tmp")));

    test::awaitTask(reopened.remove(QStringLiteral("flag")));
    test::awaitTask(reopened.remove(QStringLiteral("obj")));
    EXPECT_EQ(fileObject(), JsonValue::object()) << "the last key removed leaves the empty object";
}

TEST(SettingsStore, RemovingAnAbsentKeyAndLaterChangesRewriteTheFileFromTheCache) {
    SettingsStore store(settingsPath());
    test::awaitTask(store.remove(QStringLiteral("nothing")));
    // Removing a key that was not there still writes the file, here as an empty object.
    EXPECT_EQ(fileObject(), JsonValue::object());
    test::awaitTask(store.set(JsonValue("a"), QStringLiteral("a")));
    // The store is not told of this; the next write must bring back "a" from the cache together
    // with "b".
    QFile::remove(settingsPath());
    test::awaitTask(store.set(JsonValue("b"), QStringLiteral("b")));
    EXPECT_EQ(fileObject().size(), 2u) << "a file deleted behind the store's back is written again, whole";
}

TEST(SettingsStore, AStoredEntryThatIsNotJsonReadsAsNothingAndStays) {
    // The entry "bad" is proper Base64 around text that is not JSON, so the file as a whole
    // decodes and only this one value is unusable. "MQ==" is the Base64 of 1.
    test::writeFile(settingsPath(), R"({"bad":")" + QByteArray("not json").toBase64() + R"(","ok":"MQ=="})");
    SettingsStore store(settingsPath());
    EXPECT_EQ(test::awaitTask(store.get(QStringLiteral("bad"))), std::nullopt);
    EXPECT_EQ(test::awaitTask(store.get(QStringLiteral("ok"))), JsonValue(1));
    test::awaitTask(store.set(JsonValue(2), QStringLiteral("ok")));
    // Changing another key must carry the unusable entry along unchanged.
    EXPECT_EQ(fileObject()["bad"], QByteArray("not json").toBase64().toStdString());
}

TEST(SettingsStore, UndecodableFileIsCopiedAsideBeforeTheFirstRewrite) {
    // Here the damage is in the outer form: the file must be an object whose members are all
    // padded Base64 strings. One bad member spoils everything, so even the sound "a" beside it is
    // not returned.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"not JSON", "{\"a\": \"MQ==\""},
        {"not an object", "[\"MQ==\"]"},
        {"a member that is a number", "{\"a\":\"MQ==\",\"b\":5}"},
        {"a member that is not Base64", "{\"a\":\"MQ==\",\"b\":\"@@@@\"}"},
        {"unpadded Base64", "{\"a\":\"MQ\"}"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Removes the copy from the previous case, so that a backup found below was made by this
        // one.
        QFile::remove(settingsPath() + QStringLiteral(".corrupt-backup"));
        test::writeFile(settingsPath(), bytes);
        LogCapture log;
        SettingsStore store(settingsPath());
        EXPECT_EQ(test::awaitTask(store.get(QStringLiteral("a"))), std::nullopt) << "the whole file reads as empty";
        EXPECT_EQ(log.countContaining(QStringLiteral("cannot be decoded")), 1);
        EXPECT_EQ(test::readFile(settingsPath()), bytes) << "nothing written before a change";
        test::awaitTask(store.set(JsonValue("new"), QStringLiteral("c")));
        EXPECT_EQ(test::readFile(settingsPath() + QStringLiteral(".corrupt-backup")), bytes);
        // "Im5ldyI=" is the Base64 of "new" with its JSON quotes. Nothing of the old file is
        // merged in; it lives on only in the backup.
        EXPECT_EQ(fileObject(), JsonValue::parse(R"({"c":"Im5ldyI="})"));
    }
}

TEST(SettingsStore, AFileThatCannotBeReadIsNeverRewritten) {
    // A folder in the file's place, and a link that cannot be followed: both exist but do not read.
    QDir().mkpath(settingsPath());
    SettingsStore folderInTheWay(settingsPath());
    test::awaitTask(folderInTheWay.set(JsonValue(1), QStringLiteral("k")));
    EXPECT_EQ(test::awaitTask(folderInTheWay.get(QStringLiteral("k"))), JsonValue(1)) << "kept for the session";
    EXPECT_TRUE(QFileInfo(settingsPath()).isDir());
    EXPECT_FALSE(QFile::exists(settingsPath() + QStringLiteral(".tmp")));

    const QString loop = test::TemporaryXdgFolders::root() + QStringLiteral("/Loop.json");
    // The link points to itself, so following it never reaches a file.
    ASSERT_TRUE(QFile::link(loop, loop));
    LogCapture log;
    SettingsStore linked(loop);
    test::awaitTask(linked.set(JsonValue(1), QStringLiteral("k")));
    // Asks about the link itself, because an existence check would follow it and fail; a rewrite
    // would have left a regular file here.
    EXPECT_TRUE(QFileInfo(loop).isSymLink()) << "the unreadable file was replaced";
    EXPECT_EQ(log.countContaining(QStringLiteral("is not rewritten")), 1);
}

TEST(SettingsStore, AFailedWriteKeepsTheChangeForTheNextWrite) {
    const QString blocked = test::TemporaryXdgFolders::root() + QStringLiteral("/blocker/Settings.json");
    // With a file in the folder's place, the store cannot create its folder and the write must
    // fail.
    test::writeFile(test::TemporaryXdgFolders::root() + QStringLiteral("/blocker"), "a file where the folder must be");
    LogCapture log;
    SettingsStore store(blocked);
    test::awaitTask(store.set(JsonValue(1), QStringLiteral("a")));
    // The failed write does not throw out of set; it shows only in the log, and the value stays
    // readable.
    EXPECT_EQ(log.countContaining(QStringLiteral("cannot write")), 1);
    EXPECT_EQ(test::awaitTask(store.get(QStringLiteral("a"))), JsonValue(1));

    QFile::remove(test::TemporaryXdgFolders::root() + QStringLiteral("/blocker"));
    // Now that the folder can exist, the next write succeeds and must include "a", whose own write
    // failed earlier.
    QDir().mkpath(test::TemporaryXdgFolders::root() + QStringLiteral("/blocker"));
    test::awaitTask(store.set(JsonValue(2), QStringLiteral("b")));
    EXPECT_EQ(parseJson(test::readFile(blocked)), JsonValue::parse(R"({"a":"MQ==","b":"Mg=="})"));
}

TEST(SettingsStore, DefaultFileLivesInTheProgramFolder) {
    // Without a path the store picks its own file below XDG_DATA_HOME, in the same program folder
    // that the store location uses.
    SettingsStore store;
    EXPECT_EQ(store.filePath(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tessarune/Settings.json"));
    test::awaitTask(store.set(JsonValue(1), QStringLiteral("a")));
    EXPECT_TRUE(QFile::exists(store.filePath()));
}
