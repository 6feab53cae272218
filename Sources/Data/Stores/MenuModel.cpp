/*
 * Translates a menu between its in-memory form and its database row. On the way in, make or update
 * encodes the icon, items and triggers into blobs and row lays the fields out by column; on the
 * way out, fromRow picks up the column values and toMenu decodes them. Blobs stay as raw bytes in
 * between, so a record can be loaded, inspected with undecodableBlobs and written back without
 * losing bytes that do not decode.
 */
#include "Data/Stores/MenuModel.hpp"

#include "Data/Stores/RecordColumns.hpp"
#include "Utilities/UuidText.hpp"

namespace tessarune {

namespace {

// These names tie the table definition, row and fromRow together, and undecodableBlobs reports
// damage under them. Renaming one changes the layout of the stored table, not just this code.
const QString idColumn = QStringLiteral("id");
const QString profileIDColumn = QStringLiteral("profileID");
const QString nameColumn = QStringLiteral("name");
const QString typeColumn = QStringLiteral("typeRaw");
const QString iconColumn = QStringLiteral("iconData");
const QString itemsColumn = QStringLiteral("itemsData");
const QString triggersColumn = QStringLiteral("triggersData");
const QString domainColumn = QStringLiteral("urlDomain");

QString typeRawOf(MenuType type) {
    return toText(type);
}

// The same reader serves decodeItems and undecodableBlobs, so the two cannot disagree about which
// bytes count as readable. The trigger reader below is shared in the same way.
std::vector<MenuItem> readItems(const JsonReader& reader) {
    return reader.array(&MenuItem::fromJson);
}

std::vector<Trigger> readTriggers(const JsonReader& reader) {
    return reader.array(&Trigger::fromJson);
}

} // namespace

// The two columns with a lone trailing true, icon and domain, are those whose fields are
// std::optional. Their row values go through value(), the other columns are written directly.
DatabaseTable MenuModel::table() {
    return DatabaseTable{QString::fromLatin1(entityName),
                         {{idColumn, DatabaseColumnType::text, false, true},
                          {profileIDColumn, DatabaseColumnType::text},
                          {nameColumn, DatabaseColumnType::text},
                          {typeColumn, DatabaseColumnType::text},
                          {iconColumn, DatabaseColumnType::blob, true},
                          {itemsColumn, DatabaseColumnType::blob},
                          {triggersColumn, DatabaseColumnType::blob},
                          {domainColumn, DatabaseColumnType::text, true}}};
}

MenuModel::MenuModel(const QUuid& id, const QUuid& profileID, QString name, QString typeRaw,
                     std::optional<QByteArray> iconData, QByteArray itemsData, QByteArray triggersData,
                     std::optional<QString> urlDomain)
    : profileID(profileID)
    , name(std::move(name))
    , typeRaw(std::move(typeRaw))
    , iconData(std::move(iconData))
    , itemsData(std::move(itemsData))
    , triggersData(std::move(triggersData))
    , urlDomain(std::move(urlDomain))
    , m_id(id) {}

MenuModel MenuModel::make(const Menu& menu) {
    std::optional<QByteArray> icon = encodeIcon(menu.icon);
    QByteArray items = encodeItems(menu.items);
    QByteArray triggers = encodeTriggers(menu.triggers);
    return MenuModel(menu.id(), menu.profileID, menu.name, typeRawOf(menu.type), std::move(icon), std::move(items),
                     std::move(triggers), Menu::storedSite(menu.urlDomain));
}

// Overwrites blobs that did not decode as well: toMenu gives an empty list for them, and encoding
// that list here replaces the old bytes. Whoever needs those bytes has to copy the record before
// this call.
void MenuModel::update(const Menu& menu) {
    profileID = menu.profileID;
    name = menu.name;
    typeRaw = typeRawOf(menu.type);
    iconData = encodeIcon(menu.icon);
    itemsData = encodeItems(menu.items);
    triggersData = encodeTriggers(menu.triggers);
    urlDomain = Menu::storedSite(menu.urlDomain);
}

// The raw type is not carried into the Menu. A record with typeRaw "" becomes a pie menu, and a
// later update writes the text for pie in its place.
Menu MenuModel::toMenu() const {
    // Exactly "list" is a list; anything else is a ring.
    const MenuType type = typeRaw == QLatin1String("list") ? MenuType::list : MenuType::pie;
    return Menu(m_id, profileID, name, type, decodeIcon(iconData), decodeItems(itemsData),
                decodeTriggers(triggersData), Menu::storedSite(urlDomain));
}

std::optional<QByteArray> MenuModel::encodeIcon(const std::optional<LurelIcon>& icon) {
    if (!icon) {
        return std::nullopt;
    }
    return encodeJson(icon->toJson());
}

// An absent result has two causes, no stored icon or bytes that do not decode; undecodableBlobs
// tells them apart.
std::optional<LurelIcon> MenuModel::decodeIcon(const std::optional<QByteArray>& data) {
    if (!data) {
        return std::nullopt;
    }
    return recordcolumns::decodeBlob(*data, &LurelIcon::fromJson);
}

QByteArray MenuModel::encodeItems(const std::vector<MenuItem>& items) {
    return recordcolumns::encodeList(items, [](const MenuItem& item) { return item.toJson(); });
}

std::vector<MenuItem> MenuModel::decodeItems(const QByteArray& data) {
    return recordcolumns::decodeBlob(data, readItems).value_or(std::vector<MenuItem>{});
}

QByteArray MenuModel::encodeTriggers(const std::vector<Trigger>& triggers) {
    return recordcolumns::encodeList(triggers, [](const Trigger& trigger) { return trigger.toJson(); });
}

std::vector<Trigger> MenuModel::decodeTriggers(const QByteArray& data) {
    return recordcolumns::decodeBlob(data, readTriggers).value_or(std::vector<Trigger>{});
}

// An absent icon is a valid state and is not reported. The bytes are copied out as stored, so the
// result stays usable after the record is updated.
std::vector<std::pair<QString, QByteArray>> MenuModel::undecodableBlobs() const {
    std::vector<std::pair<QString, QByteArray>> blobs;
    if (iconData && !recordcolumns::decodeBlob(*iconData, &LurelIcon::fromJson)) {
        blobs.emplace_back(iconColumn, *iconData);
    }
    if (!recordcolumns::decodeBlob(itemsData, readItems)) {
        blobs.emplace_back(itemsColumn, itemsData);
    }
    if (!recordcolumns::decodeBlob(triggersData, readTriggers)) {
        blobs.emplace_back(triggersColumn, triggersData);
    }
    return blobs;
}

// Blobs and typeRaw go out exactly as held, without a decode and encode round trip, so a record
// that was only loaded writes back what it read.
DatabaseRow MenuModel::row() const {
    using recordcolumns::value;
    return DatabaseRow{{idColumn, uuidText(m_id)},
                       {profileIDColumn, uuidText(profileID)},
                       {nameColumn, name},
                       {typeColumn, typeRaw},
                       {iconColumn, value(iconData)},
                       {itemsColumn, itemsData},
                       {triggersColumn, triggersData},
                       {domainColumn, value(urlDomain)}};
}

// The id is the one column without a fallback, since a record could not be found or replaced
// without it. An unreadable profileID becomes the null QUuid, so such a menu still loads but
// matches no real profile.
std::optional<MenuModel> MenuModel::fromRow(const DatabaseRow& row) {
    namespace rc = recordcolumns;
    const std::optional<QUuid> id = rc::uuid(row, idColumn);
    if (!id) {
        return std::nullopt;
    }
    return MenuModel(*id, rc::uuid(row, profileIDColumn).value_or(QUuid()), rc::text(row, nameColumn).value_or(QString()),
                     rc::text(row, typeColumn).value_or(QString()), rc::bytes(row, iconColumn),
                     rc::bytes(row, itemsColumn).value_or(QByteArray()),
                     rc::bytes(row, triggersColumn).value_or(QByteArray()), rc::text(row, domainColumn));
}

} // namespace tessarune
