/*
 * Drives a file log sink through real files in the temporary XDG folders and reads back what it
 * wrote. Each write is a coroutine that the tests await before they look at the file. The time
 * stamps of live writes vary, so they are checked for form and stripped, leaving the messages to
 * compare; exact stamps are checked on formatLine alone, with fixed times.
 */
#include "Support/TestEnvironment.hpp"

#include "Utilities/LogFile/FileLogSink.hpp"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// A file that cannot be opened reads as "(missing)", so an absent file is not mistaken for an
// empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The list is taken by value so that the coroutine's frame keeps it across each co_await. The sink
// is only referred to and must outlive the task.
QCoro::Task<> writeAll(FileLogSink& sink, QStringList messages) {
    for (const QString& message : messages) {
        co_await sink.write(message);
    }
}

// Strips the "[time] " prefix of every line, checking its form.
QStringList messagesOf(const QByteArray& contents) {
    static const QRegularExpression prefix(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] "));
    QStringList lines = QString::fromUtf8(contents).split(u'\n');
    EXPECT_EQ(lines.takeLast(), QString()); // every line ends with a line feed
    for (QString& line : lines) {
        const auto match = prefix.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        // Without a match the captured length is 0, so the line stays whole and shows up in the
        // caller's comparison too.
        line.remove(0, match.capturedLength());
    }
    return lines;
}

} // namespace

TEST(FileLogSink, FormatsLinesInUtcToWholeSeconds) {
    // The 789 milliseconds are cut off, not rounded up: 46.789 is written as 46.
    const QDateTime time(QDate(2026, 12, 11), QTime(14, 43, 46, 789), Qt::UTC);
    EXPECT_EQ(FileLogSink::formatLine(time, QStringLiteral("a")), QByteArray("[2026-12-11T14:43:46Z] a\n"));
    EXPECT_EQ(FileLogSink::formatLine(time, QString()), QByteArray("[2026-12-11T14:43:46Z] \n"));
    // Another zone is written as UTC; line feeds and non-ASCII text pass through unescaped.
    const QDateTime tokyo(QDate(2026, 12, 11), QTime(23, 43, 46), Qt::OffsetFromUTC, 9 * 3600);
    EXPECT_EQ(FileLogSink::formatLine(tokyo, QStringLiteral("x\ny — 日本")),
              QStringLiteral("[2026-12-11T14:43:46Z] x\ny — 日本\n").toUtf8());
}

TEST(FileLogSink, AppendsLinesInTheOrderOfTheWrites) {
    const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/sink.log");
    FileLogSink sink(path, 1'000'000);
    EXPECT_EQ(sink.url(), path);
    EXPECT_FALSE(QFile::exists(path)); // nothing is made before the first write

    // Fired without waiting in between: the sink still runs them one after the other, in order.
    QStringList expected;
    // A QCoro task starts as it is made, so the writes overlap unless the sink itself queues them;
    // awaiting them below only collects their ends.
    std::vector<QCoro::Task<>> pending;
    for (int i = 0; i < 40; ++i) {
        expected << QStringLiteral("line %1").arg(i);
        pending.push_back(sink.write(expected.back()));
    }
    for (auto& task : pending) {
        test::awaitTask(std::move(task));
    }
    // An empty message still makes a line of its own, the 41st.
    test::awaitTask(sink.write(QString()));
    expected << QString();
    EXPECT_EQ(messagesOf(readAll(path)), expected);
}

TEST(FileLogSink, RotatesOnlyAboveTheLimitKeepingOneGeneration) {
    const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/app.log");
    const QString rotated = path + QStringLiteral(".1");
    writeRaw(path, QByteArray(100, 'x'));
    writeRaw(rotated, "older generation\n");
    FileLogSink sink(path, 100);

    // Exactly at the limit: appended, not rotated.
    test::awaitTask(sink.write(QStringLiteral("first")));
    // The size before the write decides: 100 bytes is not above 100, though this line (23 bytes of
    // prefix, 6 of text and line feed) brings the file to 129. That makes the next write rotate.
    const QByteArray afterFirst = readAll(path);
    EXPECT_TRUE(afterFirst.startsWith(QByteArray(100, 'x')));
    EXPECT_EQ(readAll(rotated), QByteArray("older generation\n"));

    // Above it: the file replaces the older generation and the log starts anew with this line.
    test::awaitTask(writeAll(sink, {QStringLiteral("second")}));
    EXPECT_EQ(readAll(rotated), afterFirst);
    EXPECT_EQ(messagesOf(readAll(path)), QStringList{QStringLiteral("second")});
    // The listing would also show a second generation such as app.log.2.
    EXPECT_EQ(QDir(test::TemporaryXdgFolders::root()).entryList({QStringLiteral("app.log*")}, QDir::Files),
              (QStringList{QStringLiteral("app.log"), QStringLiteral("app.log.1")}));
}

TEST(FileLogSink, AFileThatCannotBeMadeLosesTheLineQuietly) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/missing");
    FileLogSink sink(folder + QStringLiteral("/app.log"), 100);
    test::awaitTask(writeAll(sink, {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(QDir(folder).exists());
}

TEST(FileLogSink, DefaultsToTheStateFolder) {
    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Tessarune");
    FileLogSink sink(std::nullopt, 1'000'000);
    EXPECT_EQ(sink.url(), folder + QStringLiteral("/app.log"));
    // The default folder is there once the sink is constructed, before any write.
    EXPECT_TRUE(QDir(folder).exists());
    test::awaitTask(sink.write(QStringLiteral("hello")));
    EXPECT_EQ(messagesOf(readAll(sink.url())), QStringList{QStringLiteral("hello")});
}
