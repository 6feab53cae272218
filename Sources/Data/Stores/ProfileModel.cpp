/*
 * Carries a Profile to and from its database row through a record that keeps the icon and menu IDs
 * as encoded bytes. Saving goes from make or update to row, loading from fromRow to toProfile.
 * Bytes are decoded only on the way to a Profile, where unreadable ones turn into empty or absent
 * values; the record itself still holds them, and undecodableBlobs reports them.
 */
#include "Data/Stores/ProfileModel.hpp"

#include "Data/Stores/MenuModel.hpp"
#include "Data/Stores/RecordColumns.hpp"
#include "Utilities/UuidText.hpp"

namespace tessarune {

namespace {

// These names are shared by table, row and fromRow and by databases already on disk, so a renamed
// column is no longer found in existing data.
const QString idColumn = QStringLiteral("id");
const QString nameColumn = QStringLiteral("name");
const QString bundleColumn = QStringLiteral("appBundleID");
const QString iconColumn = QStringLiteral("iconData");
const QString menuIDsColumn = QStringLiteral("menuIDsData");
const QString defaultMenuColumn = QStringLiteral("defaultMenuIDData");
const QString ringEntryColumn = QStringLiteral("ringEntryRaw");
const QString coreLabelColumn = QStringLiteral("coreLabel");

// A plain function, so it can serve both as the element reader of a list and as the reader of a
// whole blob.
QUuid readUuid(const JsonReader& reader) {
    return reader.uuid();
}

std::vector<QUuid> readMenuIDs(const JsonReader& reader) {
    return reader.array(readUuid);
}

} // namespace

// The columns with true in third place are exactly those whose fields are std::optional. A field
// that becomes optional has to change here too.
DatabaseTable ProfileModel::table() {
    return DatabaseTable{QString::fromLatin1(entityName),
                         {{idColumn, DatabaseColumnType::text, false, true},
                          {nameColumn, DatabaseColumnType::text},
                          {bundleColumn, DatabaseColumnType::text, true},
                          {iconColumn, DatabaseColumnType::blob, true},
                          {menuIDsColumn, DatabaseColumnType::blob},
                          {defaultMenuColumn, DatabaseColumnType::blob, true},
                          {ringEntryColumn, DatabaseColumnType::text, true},
                          {coreLabelColumn, DatabaseColumnType::text, true}}};
}

// Parameters and members share names: inside the parentheses the name means the parameter, outside
// it the member. Blobs are taken as they come, without a check that they decode.
ProfileModel::ProfileModel(const QUuid& id, QString name, std::optional<QString> appBundleID,
                           std::optional<QByteArray> iconData, QByteArray menuIDsData,
                           std::optional<QByteArray> defaultMenuIDData, std::optional<QString> ringEntryRaw,
                           std::optional<QString> coreLabel)
    : name(std::move(name))
    , appBundleID(std::move(appBundleID))
    , iconData(std::move(iconData))
    , menuIDsData(std::move(menuIDsData))
    , defaultMenuIDData(std::move(defaultMenuIDData))
    , ringEntryRaw(std::move(ringEntryRaw))
    , coreLabel(std::move(coreLabel))
    , m_id(id) {}

ProfileModel ProfileModel::make(const Profile& profile) {
    std::optional<QByteArray> icon = MenuModel::encodeIcon(profile.icon);
    QByteArray menuIDs = encodeMenuIDs(profile.menuIDs);
    std::optional<QByteArray> defaultMenuID = encodeDefaultMenuID(profile.defaultMenuID);
    return ProfileModel(profile.id(), profile.name, profile.appBundleID, std::move(icon), std::move(menuIDs),
                        std::move(defaultMenuID), toText(profile.ringEntry), profile.coreLabel);
}

// Replaces each field except the ID, which the caller has to match. Blobs that could not be
// decoded are replaced as well: an unreadable menu list loads as empty, and saving that profile
// writes an encoded empty list over the old bytes.
void ProfileModel::update(const Profile& profile) {
    name = profile.name;
    appBundleID = profile.appBundleID;
    iconData = MenuModel::encodeIcon(profile.icon);
    menuIDsData = encodeMenuIDs(profile.menuIDs);
    defaultMenuIDData = encodeDefaultMenuID(profile.defaultMenuID);
    ringEntryRaw = toText(profile.ringEntry);
    coreLabel = profile.coreLabel;
}

// Does not reject a record for unreadable content; each damaged part falls back by itself, so a
// broken icon does not cost the profile its name or menus.
Profile ProfileModel::toProfile() const {
    // An absent or unknown text is the first mode.
    const RingEntryMode ringEntry = ringEntryRaw ? enumFromText<RingEntryMode>(*ringEntryRaw).value_or(RingEntryMode::globalFirst)
                                                 : RingEntryMode::globalFirst;
    return Profile(m_id, name, appBundleID, MenuModel::decodeIcon(iconData), decodeMenuIDs(menuIDsData),
                   decodeDefaultMenuID(defaultMenuIDData), ringEntry, coreLabel);
}

QByteArray ProfileModel::encodeMenuIDs(const std::vector<QUuid>& ids) {
    return recordcolumns::encodeList(ids, jsonUuid);
}

// An unreadable blob gives the same empty list as a profile without menus; undecodableBlobs can
// tell the two apart.
std::vector<QUuid> ProfileModel::decodeMenuIDs(const QByteArray& data) {
    return recordcolumns::decodeBlob(data, readMenuIDs).value_or(std::vector<QUuid>{});
}

// No default menu is stored as an absent value, not as encoded JSON, so the column stays null-like
// and is not mistaken for damaged data.
std::optional<QByteArray> ProfileModel::encodeDefaultMenuID(const std::optional<QUuid>& id) {
    if (!id) {
        return std::nullopt;
    }
    return encodeJson(jsonUuid(*id));
}

std::optional<QUuid> ProfileModel::decodeDefaultMenuID(const std::optional<QByteArray>& data) {
    if (!data) {
        return std::nullopt;
    }
    return recordcolumns::decodeBlob(*data, readUuid);
}

// Tries the same readers as loading but keeps the raw bytes under their column name. Optional
// blobs are tested only when present, since absence is a normal state; the menu list is tested
// each time because it is required.
std::vector<std::pair<QString, QByteArray>> ProfileModel::undecodableBlobs() const {
    std::vector<std::pair<QString, QByteArray>> blobs;
    if (iconData && !recordcolumns::decodeBlob(*iconData, &LurelIcon::fromJson)) {
        blobs.emplace_back(iconColumn, *iconData);
    }
    if (!recordcolumns::decodeBlob(menuIDsData, readMenuIDs)) {
        blobs.emplace_back(menuIDsColumn, menuIDsData);
    }
    if (defaultMenuIDData && !recordcolumns::decodeBlob(*defaultMenuIDData, readUuid)) {
        blobs.emplace_back(defaultMenuColumn, *defaultMenuIDData);
    }
    return blobs;
}

// Has to name the same eight columns as table; a new field needs an entry in both, and in fromRow.
DatabaseRow ProfileModel::row() const {
    using recordcolumns::value;
    return DatabaseRow{{idColumn, uuidText(m_id)},
                       {nameColumn, name},
                       {bundleColumn, value(appBundleID)},
                       {iconColumn, value(iconData)},
                       {menuIDsColumn, menuIDsData},
                       {defaultMenuColumn, value(defaultMenuIDData)},
                       {ringEntryColumn, value(ringEntryRaw)},
                       {coreLabelColumn, value(coreLabel)}};
}

std::optional<ProfileModel> ProfileModel::fromRow(const DatabaseRow& row) {
    namespace rc = recordcolumns;
    // The ID is the only value without a fallback: a row lacking a readable one gives no record,
    // as nothing could refer to it.
    const std::optional<QUuid> id = rc::uuid(row, idColumn);
    if (!id) {
        return std::nullopt;
    }
    // A missing name or menu list becomes empty. The order must follow the constructor: the last
    // two arguments have the same type, so swapping them would still compile.
    return ProfileModel(*id, rc::text(row, nameColumn).value_or(QString()), rc::text(row, bundleColumn),
                        rc::bytes(row, iconColumn), rc::bytes(row, menuIDsColumn).value_or(QByteArray()),
                        rc::bytes(row, defaultMenuColumn), rc::text(row, ringEntryColumn),
                        rc::text(row, coreLabelColumn));
}

} // namespace tessarune
