#include "Data/Models/Board.hpp"
#include "Data/Models/BoardResolver.hpp"

#include "ItemNotation.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace {

constexpr const char* boardID = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

Board readBoard(const std::string& json) {
    return Board::fromJson(JsonReader(parseJson(QByteArray::fromStdString(json))));
}

std::string boardJson(const std::string& extra) {
    return R"({"id":")" + std::string(boardID) + R"(","name":"Safari")" + (extra.empty() ? "" : "," + extra) + "}";
}

std::string itemJson(const char* id, int order) {
    return R"({"id":")" + std::string(id) + R"(","title":"t","action":{"openRing":null},"order":)" +
           std::to_string(order) + "}";
}

Board board(const char* id, std::optional<QString> bundleID, const QString& name = QStringLiteral("b")) {
    return Board(QUuid::fromString(QLatin1String(id)), name, std::move(bundleID), std::nullopt, {}, std::nullopt);
}

} // namespace

TEST(Board, ReadsOptionalKeysAsAbsentAndWritesThemBackOut) {
    for (const std::string& extra : {std::string(), std::string(R"("items":null,"appBundleID":null,"icon":null)"),
                                    std::string(R"("items":[],"triggerHint":null,"other":true)")}) {
        const Board minimal = readBoard(boardJson(extra));
        EXPECT_EQ(minimal.id(), QUuid::fromString(QLatin1String(boardID)));
        EXPECT_EQ(minimal.name, QStringLiteral("Safari"));
        EXPECT_FALSE(minimal.appBundleID || minimal.icon || minimal.triggerHint) << extra;
        EXPECT_TRUE(minimal.items.empty());
        EXPECT_EQ(minimal.toJson(), JsonValue::parse(boardJson(R"("items":[])"))) << extra;
    }

    const Board full = readBoard(boardJson(R"("appBundleID":"org.mozilla.firefox","icon":{"type":"appIcon","value":"x"},)"
                                           R"("items":[)" + itemJson("11111111-1111-1111-1111-111111111111", 0) + "," +
                                           itemJson("22222222-2222-2222-2222-222222222222", 5) +
                                           R"(],"triggerHint":"⌘⇧Space")"));
    EXPECT_EQ(full.appBundleID, QStringLiteral("org.mozilla.firefox"));
    EXPECT_EQ(full.icon, LurelIcon::appIcon(QStringLiteral("x")));
    ASSERT_EQ(full.items.size(), 2u);
    EXPECT_EQ(full.items[1].order, 5);
    EXPECT_EQ(full.triggerHint, QString::fromUtf8("⌘⇧Space"));
    EXPECT_EQ(Board::fromJson(JsonReader(parseJson(encodeJson(full.toJson())))), full);
}

TEST(Board, RejectsUnreadableBoardsWholeWithKindAndPath) {
    using Kind = DecodeError::Kind;
    // The third item fails, so the two readable ones are not kept either.
    const std::string badThird = boardJson(R"("items":[)" + itemJson("11111111-1111-1111-1111-111111111111", 0) + "," +
                                           itemJson("22222222-2222-2222-2222-222222222222", 1) +
                                           R"(,{"id":"33333333-3333-3333-3333-333333333333","title":"t",)"
                                           R"("action":{"openRing":null},"order":"2"}])");
    const std::vector<OwnedFailure> cases = {
        {"[]", Kind::typeMismatch, ""},
        {R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"})", Kind::keyNotFound, "name"},
        {R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":null})", Kind::valueNotFound, "name"},
        {boardJson(R"("appBundleID":4)"), Kind::typeMismatch, "appBundleID"},
        {boardJson(R"("icon":{"type":"sfSymbol"})"), Kind::keyNotFound, "icon.value"},
        {boardJson(R"("items":{})"), Kind::typeMismatch, "items"},
        {badThird, Kind::typeMismatch, "items[2].order"},
        {boardJson(R"("triggerHint":false)"), Kind::typeMismatch, "triggerHint"},
    };
    expectDecodeFailures(borrowed(cases), [](const JsonReader& r) { Board::fromJson(r); });
}

TEST(Board, EqualityCoversEveryFieldAndItemOrder) {
    Board first(QUuid::createUuid(), QStringLiteral("Global"), std::nullopt, std::nullopt,
                items(QStringLiteral("A0 B1")), QStringLiteral("hint"));
    Board same = first;
    EXPECT_EQ(first, same);
    EXPECT_EQ(qHash(first), qHash(same));

    Board otherHint = first;
    otherHint.triggerHint.reset();
    Board swapped = first;
    std::swap(swapped.items[0], swapped.items[1]);
    Board withApp = first;
    withApp.appBundleID = QStringLiteral("com.example");
    Board withIcon = first;
    withIcon.icon = LurelIcon::sfSymbol(QString());
    for (const Board& changed : {otherHint, swapped, withApp, withIcon}) {
        EXPECT_NE(first, changed);
    }
}

TEST(BoardResolver, PicksTheSmallestIDOfTheApplication) {
    const Board global = board("00000000-0000-0000-0000-000000000001", std::nullopt);
    const Board low = board("1A000000-0000-0000-0000-000000000000", QStringLiteral("com.app"), QStringLiteral("low"));
    const Board high = board("A1000000-0000-0000-0000-000000000000", QStringLiteral("com.app"), QStringLiteral("high"));
    const Board other = board("00000000-0000-0000-0000-000000000000", QStringLiteral("com.other"));

    EXPECT_EQ(BoardResolver::board(QStringLiteral("com.app"), {high, global, low, other}), low);
    EXPECT_EQ(BoardResolver::board(QStringLiteral("com.app"), {low, high}), low);
    EXPECT_EQ(BoardResolver::board(QStringLiteral("com.other"), {high, other}), other);
    EXPECT_EQ(BoardResolver::board(std::nullopt, {global, low}), std::nullopt);
    EXPECT_EQ(BoardResolver::board(QStringLiteral("COM.APP"), {low, high}), std::nullopt);
    EXPECT_EQ(BoardResolver::board(QStringLiteral("com.app"), {}), std::nullopt);
}
