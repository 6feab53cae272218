#pragma once

#include "Data/Database/DatabaseContext.hpp"
#include "Data/Database/DatabaseSchema.hpp"
#include "Data/Models/Profile.hpp"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

// The stored record of one profile in menus.store: scalar fields as columns, the icon, the menu ids
// and the default menu id as compact JSON. Reading one never fails.
class ProfileModel {
public:
    static constexpr const char* entityName = "ProfileModel";

    static DatabaseTable table();

    ProfileModel(const QUuid& id, QString name, std::optional<QString> appBundleID,
                 std::optional<QByteArray> iconData, QByteArray menuIDsData,
                 std::optional<QByteArray> defaultMenuIDData, std::optional<QString> ringEntryRaw,
                 std::optional<QString> coreLabel);

    static ProfileModel make(const Profile& profile);
    // Every field but the id.
    void update(const Profile& profile);
    Profile toProfile() const;

    static QByteArray encodeMenuIDs(const std::vector<QUuid>& ids);
    static std::vector<QUuid> decodeMenuIDs(const QByteArray& data);
    // One JSON string: the quoted upper-case text of the id.
    static std::optional<QByteArray> encodeDefaultMenuID(const std::optional<QUuid>& id);
    static std::optional<QUuid> decodeDefaultMenuID(const std::optional<QByteArray>& data);

    // The blobs as stored that do not read (each then reads as its empty value), by column.
    std::vector<std::pair<QString, QByteArray>> undecodableBlobs() const;

    DatabaseRow row() const;
    // Absent for a row without a readable id; any other unreadable column reads as empty.
    static std::optional<ProfileModel> fromRow(const DatabaseRow& row);

    const QUuid& id() const { return m_id; }

    QString name;
    std::optional<QString> appBundleID;
    std::optional<QByteArray> iconData;
    QByteArray menuIDsData;
    std::optional<QByteArray> defaultMenuIDData;
    std::optional<QString> ringEntryRaw;
    std::optional<QString> coreLabel;

private:
    QUuid m_id;
};

} // namespace tessarune
