/*
 * Checks a window's minimum size restored from settings, placeholder services that fail with a
 * fixed message or answer with nothing, and the JSON form of two small records. Width and height
 * are looked up separately, each with its own default. A record reads back equal to what it wrote,
 * and a missing or malformed required member raises DecodeError.
 */
#include "Core/WindowState/WindowStateRestorer.hpp"
#include "Core/v02Stubs/PlaceholderServices.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/JsonReader.hpp"
#include "Utilities/UserDefaults.hpp"

#include "Support/TaskFailure.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

// Offers the one method restore calls here and keeps the size it was given, so no real window is
// needed.
struct MinimumSized {
    QSize minimum;
    void setMinimumSize(const QSize& size) { minimum = size; }
};

// Gives the message of the NotImplementedError the task failed with, or absent when failureOf
// finds none. A placeholder that starts to succeed then shows up as a mismatch with the expected
// text.
template <class T>
std::optional<QString> notImplementedMessage(QCoro::Task<T>&& task) {
    const auto error = test::failureOf<NotImplementedError>(std::move(task));
    return error ? std::optional(error->message()) : std::nullopt;
}

} // namespace

TEST(WindowStateRestorer, UsesTheStoredWidthAndHeightElseTheDefaults) {
    UserDefaults defaults(QStringLiteral("window-state-test"));
    WindowStateRestorer restorer(defaults);
    EXPECT_EQ(restorer.minimumSize(), QSizeF(960, 640));

    // Only width and height count; a value larger than any screen is kept.
    defaults.setDouble(QString(WindowStateKey::mainWindowX), 5);
    defaults.setDouble(QString(WindowStateKey::sidebarWidth), 300);
    defaults.setDouble(QString(WindowStateKey::mainWindowW), 40000.5);
    // The x position and the sidebar width change nothing, and the stored width keeps its fraction
    // while the height stays at 640.
    EXPECT_EQ(restorer.minimumSize(), QSizeF(40000.5, 640));
    // Text in place of a number counts as no value, so the height falls back to its default.
    defaults.setString(QString(WindowStateKey::mainWindowH), QStringLiteral("tall"));
    EXPECT_EQ(restorer.minimumSize(), QSizeF(40000.5, 640));

    MinimumSized window;
    defaults.setDouble(QString(WindowStateKey::mainWindowH), 1e300);
    restorer.restore(window);
    // The window takes whole pixels: 40000.5 is cut to 40000, not rounded up, and 1e300 is held at
    // 16777215, Qt's largest widget size.
    EXPECT_EQ(window.minimum, QSize(40000, 16777215));
}

TEST(PlaceholderServices, FailOrAnswerNothing) {
    EXPECT_EQ(notImplementedMessage(NoOpAppleScriptRunner().run(QStringLiteral("beep"))),
              QStringLiteral("AppleScriptRunner is not implemented in v0.1"));
    NoOpMultiLurelCoordinator boards;
    EXPECT_EQ(awaitTask(boards.activeBoardID()), std::nullopt);
    EXPECT_EQ(notImplementedMessage(boards.switchBoard(QUuid::createUuid())),
              QStringLiteral("MultiLurelCoordinator is not implemented in v0.1"));
    EXPECT_EQ(notImplementedMessage(boards.snapshot()), QStringLiteral("MultiLurelCoordinator is not implemented in v0.1"));
    EXPECT_TRUE(awaitTask(NoOpRecentItemsProvider().recent(5)).empty());
    // A negative limit is not an error; it gives the same empty answer.
    EXPECT_TRUE(awaitTask(NoOpRecentItemsProvider().recent(-1)).empty());
    EXPECT_EQ(notImplementedMessage(NoOpShortcutsAppRunner().run(QStringLiteral("X"), QStringLiteral("in"))),
              QStringLiteral("ShortcutsAppRunner is not implemented in v0.1"));
    EXPECT_EQ(notImplementedMessage(NoOpSmartCore().suggest(QString())), QStringLiteral("SmartCore is not implemented in v0.1"));
}

TEST(PlaceholderRecords, ReadAndWriteTheirJson) {
    const QUuid id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    const RecentItem bare{id, QStringLiteral("Notes"), std::nullopt};
    const JsonValue written = bare.toJson();
    // An absent subtitle is left out, not written as null, hence two members.
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.contains("id") && written.contains("title"));
    EXPECT_EQ(RecentItem::fromJson(JsonReader(written)), bare);
    // When read, a null subtitle equals a missing one, and the unknown member x is ignored.
    EXPECT_EQ(RecentItem::fromJson(JsonReader(JsonValue::parse(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"Notes","subtitle":null,"x":1})"))),
              bare);
    EXPECT_NE(bare, (RecentItem{id, QStringLiteral("Notes"), QStringLiteral("today")}));
    EXPECT_THROW(RecentItem::fromJson(JsonReader(JsonValue::parse(R"({"id":"nope","title":"Notes"})"))), DecodeError);
    EXPECT_THROW(RecentItem::fromJson(JsonReader(JsonValue::parse(R"({"title":"Notes"})"))), DecodeError);

    EXPECT_EQ(SmartSuggestion::fromJson(JsonReader(JsonValue::parse(R"({"title":"Mail"})"))), (SmartSuggestion{QStringLiteral("Mail"), std::nullopt}));
    EXPECT_THROW(SmartSuggestion::fromJson(JsonReader(JsonValue::parse(R"({"detail":"x"})"))), DecodeError);
    // A number is refused as a title, not converted to text.
    EXPECT_THROW(SmartSuggestion::fromJson(JsonReader(JsonValue::parse(R"({"title":3})"))), DecodeError);
    const SmartSuggestion full{QStringLiteral("Mail"), QStringLiteral("unread")};
    EXPECT_EQ(SmartSuggestion::fromJson(JsonReader(full.toJson())), full);
}
