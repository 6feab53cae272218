/*
 * Checks how menus and profiles are turned into stored records and back. MenuModel and
 * ProfileModel keep lists, icons and the default menu as JSON bytes and the modes as plain text;
 * make() builds a record, toMenu() and toProfile() read it, and update() overwrites it. Most tests
 * damage one field of a good record and read it again: the damaged part must fall back to its
 * empty or default value while the rest survives. The last test sends empty texts through an
 * in-memory MenuStore.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Stores/MenuModel.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/ProfileModel.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UuidText.hpp"
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The order equals n, so items listed from 0 up have orders that match their positions.
MenuItem item(int n) {
    return MenuItem(uuid(500 + n), QStringLiteral("item %1").arg(n), QStringLiteral("star"),
                    Action::text(QStringLiteral("t%1").arg(n)), n);
}

// Optional parts are filled and the type is list, not the pie that unknown types fall back to, so
// a value lost in conversion shows up as a difference.
Menu fullMenu() {
    return Menu(uuid(1), uuid(2), QStringLiteral("Tools"), MenuType::list, LurelIcon::emoji(QStringLiteral("🛠")),
                {item(0), item(1)}, {Trigger(uuid(9), TriggerKind::mouse(2, 0), OperationMode::toggle)},
                QStringLiteral("example.com"));
}

} // namespace

TEST(MenuModel, ConvertsBothWaysAndStoresAnEmptyMenuAsEmptyArrays) {
    EXPECT_EQ(MenuModel::make(fullMenu()).toMenu(), fullMenu());

    const MenuModel empty = MenuModel::make(Menu(uuid(1), uuid(2), QStringLiteral("Empty")));
    // A missing icon is stored as no value at all, while missing items and triggers become the
    // JSON text [].
    EXPECT_EQ(empty.iconData, std::nullopt);
    EXPECT_EQ(empty.itemsData, "[]");
    EXPECT_EQ(empty.triggersData, "[]");
    EXPECT_EQ(empty.typeRaw, QStringLiteral("pie"));
    const Menu read = empty.toMenu();
    EXPECT_EQ(read.icon, std::nullopt);
    EXPECT_TRUE(read.items.empty());
    EXPECT_TRUE(read.triggers.empty());
}

TEST(MenuModel, OnlyExactlyListReadsAsAList) {
    // Another case, a leading space, an empty text and an unknown word all count as pie; the
    // comparison with "list" is exact.
    for (const char* raw : {"pie", "List", "", "ring", " list"}) {
        MenuModel model = MenuModel::make(fullMenu());
        model.typeRaw = QString::fromLatin1(raw);
        EXPECT_EQ(model.toMenu().type, MenuType::pie) << raw;
        // Reading and writing back replaces the unknown text, so the original word is lost after
        // one update.
        model.update(model.toMenu());
        EXPECT_EQ(model.typeRaw, QStringLiteral("pie")) << "written back as a ring";
    }
    MenuModel model = MenuModel::make(fullMenu());
    model.typeRaw = QStringLiteral("list");
    EXPECT_EQ(model.toMenu().type, MenuType::list);
}

TEST(MenuModel, UnreadableBlobsReadAsTheirEmptyValuesWithoutAnyLogLine) {
    LogCapture log;
    MenuModel model = MenuModel::make(fullMenu());
    model.iconData = QByteArray(R"({"type":"hologram","value":"x"})");
    // The first element is a good item and the second has an id that cannot be read. The list is
    // read whole or not at all, so the good item goes too.
    model.itemsData = QByteArray("[") + encodeJson(item(0).toJson()) + R"(,{"id":"nope"}])";
    model.triggersData = QByteArray("{}");
    const Menu read = model.toMenu();
    EXPECT_EQ(read.icon, std::nullopt);
    EXPECT_TRUE(read.items.empty()) << "one bad element empties the list";
    EXPECT_TRUE(read.triggers.empty());
    EXPECT_EQ(read.name, QStringLiteral("Tools"));
    EXPECT_TRUE(log.entries().empty());

    model.itemsData = "not json";
    EXPECT_TRUE(model.toMenu().items.empty());
}

TEST(MenuModel, AnUnknownActionFallsBackWithALogLineAndKeepsTheRestOfTheMenu) {
    LogCapture log;
    MenuModel model = MenuModel::make(fullMenu());
    JsonValue items = parseJson(model.itemsData);
    // Only the action is unknown here, and the item's id stays readable. That is milder than a bad
    // id: the item keeps its place and title, its action becomes the empty keystroke, and a log
    // line is written.
    items[1]["action"] = JsonValue{{"teleport", {{"to", "moon"}}}};
    model.itemsData = encodeJson(items);
    const Menu read = model.toMenu();
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0], item(0));
    EXPECT_TRUE(read.items[1].action.isEmptyKeystroke());
    EXPECT_EQ(read.items[1].title, QStringLiteral("item 1"));
    EXPECT_FALSE(log.entries().empty());
}

TEST(MenuModel, UpdateKeepsTheRecordIdAndTakesEverythingElse) {
    MenuModel model = MenuModel::make(fullMenu());
    const Menu other(uuid(77), uuid(78), QStringLiteral("Other"));
    // The other menu has id 77, but the record stays 1 while its profile id does change to 78.
    // Parts the new menu lacks are cleared, not kept from before.
    model.update(other);
    EXPECT_EQ(model.id(), uuid(1));
    EXPECT_EQ(model.profileID, uuid(78));
    EXPECT_EQ(model.name, QStringLiteral("Other"));
    EXPECT_EQ(model.iconData, std::nullopt);
    EXPECT_EQ(model.urlDomain, std::nullopt);
}

TEST(ProfileModel, ConvertsBothWaysWithTheDefaultMenuAsOneQuotedString) {
    const Profile profile(uuid(3), QStringLiteral("Browser"), QStringLiteral("org.example.Browser"),
                          LurelIcon::sfSymbol(QStringLiteral("globe")), {uuid(4), uuid(4), uuid(5)}, uuid(4),
                          RingEntryMode::direct, QStringLiteral("中"));
    const ProfileModel model = ProfileModel::make(profile);
    EXPECT_EQ(model.toProfile(), profile);
    EXPECT_EQ(model.toProfile().menuIDs.size(), 3u) << "repeated ids stay";
    // The id is stored as a JSON string standing alone: 36 characters of id text plus two quotes
    // make 38 bytes.
    EXPECT_EQ(model.defaultMenuIDData, QByteArray("\"") + uuidText(uuid(4)).toLatin1() + "\"");
    EXPECT_EQ(model.defaultMenuIDData->size(), 38);
    EXPECT_EQ(model.ringEntryRaw, QStringLiteral("direct"));

    EXPECT_EQ(ProfileModel::make(Profile(uuid(3), QStringLiteral("No default"))).defaultMenuIDData, std::nullopt);
}

TEST(ProfileModel, UnreadablePartsReadAsEmptyAndUnknownEntryModesAsGlobalFirst) {
    ProfileModel model = ProfileModel::make(Profile(uuid(3), QStringLiteral("P"), std::nullopt, std::nullopt,
                                                    {uuid(4)}, uuid(4), RingEntryMode::direct));
    // One unreadable id empties the list, although the first is valid.
    model.menuIDsData = R"(["00000000-0000-0000-0000-000000000004","{braces}"])";
    // A valid id inside an array is still refused, since the field must be a plain string.
    model.defaultMenuIDData = QByteArray(R"(["00000000-0000-0000-0000-000000000004"])");
    model.iconData = QByteArray("7");
    const Profile read = model.toProfile();
    EXPECT_TRUE(read.menuIDs.empty());
    EXPECT_EQ(read.defaultMenuID, std::nullopt);
    EXPECT_EQ(read.icon, std::nullopt);

    // No value, a wrong capital and an empty text are tried. The record was made with direct, so
    // globalFirst can only come from the fallback.
    for (const std::optional<QString>& raw : {std::optional<QString>(), std::optional(QStringLiteral("Direct")),
                                              std::optional(QString())}) {
        model.ringEntryRaw = raw;
        EXPECT_EQ(model.toProfile().ringEntry, RingEntryMode::globalFirst);
    }
}

TEST(MenuRecords, EmptyTextsAreStoredAndReadAsEmptyNotAbsent) {
    auto store = MenuStore::inMemory();
    // QString() is Qt's null string, which can easily end up as NULL in a database. The optional
    // fields must come back holding an empty text; an absent value would not equal QString() in
    // the checks below.
    awaitTask(store->addProfile(Profile(uuid(1), QString(), QString(), std::nullopt, {}, std::nullopt,
                                        RingEntryMode::globalFirst, QString())));
    awaitTask(store->addMenu(Menu(uuid(2), uuid(1), QString(), MenuType::pie, std::nullopt, {}, {}, QString())));
    const auto profile = awaitTask(store->profile(uuid(1)));
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->appBundleID, QString());
    EXPECT_EQ(profile->coreLabel, QString());
    EXPECT_EQ(awaitTask(store->profileForBundleID(std::nullopt)), std::nullopt) << "an empty identifier is not absent";
    EXPECT_EQ(awaitTask(store->menu(uuid(2)))->urlDomain, QString());
}
