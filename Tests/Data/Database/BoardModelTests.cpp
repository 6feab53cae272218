/*
 * Checks how a Board turns into a BoardModel record and a database row, and back again. Boards
 * pass through make and toBoard, directly or by way of row and fromRow, and must come out equal.
 * The record holds icon and items as JSON bytes, so broken bytes are fed in as well, to pin which
 * damage is tolerated and which throws DecodeError.
 */
#include "Data/Database/BoardModel.hpp"
#include "Data/Stores/BoardFixtures.hpp"
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::boardItems;
using test::makeBoard;

TEST(BoardModel, RoundTripsBoardsThroughRecordsAndRows) {
    Board full = makeBoard(QStringLiteral("Full"), QStringLiteral("org.example.App"), 3);
    full.icon = LurelIcon::svg(QStringLiteral("A.svg"));
    full.triggerHint = QStringLiteral("hint");
    const Board empty = makeBoard(QStringLiteral(""));
    for (const Board& board : {full, empty}) {
        const BoardModel model = BoardModel::make(board);
        EXPECT_EQ(model.toBoard(), board);
        EXPECT_EQ(BoardModel::fromRow(model.row()).toBoard(), board);
    }
    const BoardModel emptyModel = BoardModel::make(empty);
    EXPECT_EQ(emptyModel.itemsData, QByteArray("[]"));
    EXPECT_FALSE(emptyModel.iconData);
    EXPECT_FALSE(emptyModel.row().value(QStringLiteral("iconData")).isValid()) << "stored as NULL";
    // Both sides are parsed before comparing, so spacing and key order in the stored bytes do not
    // matter.
    EXPECT_EQ(parseJson(*BoardModel::make(full).iconData), JsonValue::parse(R"({"type":"svg","value":"A.svg"})"));
}

TEST(BoardModel, UpdateReplacesEverythingButTheIdAndClearsRemovedOptionals) {
    Board board = makeBoard(QStringLiteral("Before"), QStringLiteral("org.example.App"), 1);
    board.icon = LurelIcon::emoji(QStringLiteral("x"));
    BoardModel model = BoardModel::make(board);
    // The new board has an id of its own, so the id check below fails if update ever copies it.
    Board changed(QUuid::createUuid(), QStringLiteral("After"), std::nullopt, std::nullopt, boardItems(2), std::nullopt);
    model.update(changed);
    EXPECT_EQ(model.id(), board.id());
    EXPECT_EQ(model.name, QStringLiteral("After"));
    EXPECT_FALSE(model.appBundleID);
    EXPECT_FALSE(model.iconData);
    EXPECT_EQ(model.toBoard().items, changed.items);
}

TEST(BoardModel, UnreadableBlobs) {
    BoardModel model = BoardModel::make(makeBoard(QStringLiteral("B"), std::nullopt, 1));
    // The second value is well-formed JSON, but "Emoji" with a capital is not a known type.
    for (const QByteArray& icon : {QByteArray("not json"), QByteArray(R"({"type":"Emoji","value":"x"})"), QByteArray("[]")}) {
        model.iconData = icon;
        EXPECT_FALSE(model.toBoard().icon) << "an unreadable icon is no icon";
        EXPECT_EQ(model.iconData, icon) << "and the record keeps its bytes";
    }
    // Items are stricter than the icon: a board whose items cannot be read throws instead of
    // coming back without them.
    for (const QByteArray& items : {QByteArray("{}"), QByteArray("not json"), QByteArray(R"([{"id":"x"}])")}) {
        model.itemsData = items;
        EXPECT_THROW(model.toBoard(), DecodeError) << items.toStdString();
    }
    DatabaseRow row = BoardModel::make(makeBoard(QStringLiteral("B"))).row();
    row.insert(QStringLiteral("id"), QStringLiteral("not-a-uuid"));
    EXPECT_THROW(BoardModel::fromRow(row), DecodeError);
    row = BoardModel::make(makeBoard(QStringLiteral("B"))).row();
    // A number in the text column is refused, not converted to "5".
    row.insert(QStringLiteral("name"), qint64(5));
    EXPECT_THROW(BoardModel::fromRow(row), DecodeError);
}
