#pragma once

#include "Data/Database/DatabaseContext.hpp"
#include "Data/Database/DatabaseSchema.hpp"
#include "Data/Models/Menu.hpp"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace tessarune {

// The stored record of one menu in menus.store: scalar fields as columns, the icon, the items and the
// triggers as compact JSON. Only the menu store touches records; reading one never fails (an
// unreadable part reads as its empty value).
class MenuModel {
public:
    static constexpr const char* entityName = "MenuModel";

    static DatabaseTable table();

    MenuModel(const QUuid& id, const QUuid& profileID, QString name, QString typeRaw,
              std::optional<QByteArray> iconData, QByteArray itemsData, QByteArray triggersData,
              std::optional<QString> urlDomain);

    static MenuModel make(const Menu& menu);
    // Every field but the id.
    void update(const Menu& menu);
    Menu toMenu() const;

    static std::optional<QByteArray> encodeIcon(const std::optional<LurelIcon>& icon);
    static std::optional<LurelIcon> decodeIcon(const std::optional<QByteArray>& data);
    static QByteArray encodeItems(const std::vector<MenuItem>& items);
    static std::vector<MenuItem> decodeItems(const QByteArray& data);
    static QByteArray encodeTriggers(const std::vector<Trigger>& triggers);
    static std::vector<Trigger> decodeTriggers(const QByteArray& data);

    // The blobs as stored that do not read (each then reads as its empty value), by column.
    std::vector<std::pair<QString, QByteArray>> undecodableBlobs() const;

    DatabaseRow row() const;
    // Absent for a row without a readable id; any other unreadable column reads as empty.
    static std::optional<MenuModel> fromRow(const DatabaseRow& row);

    const QUuid& id() const { return m_id; }

    QUuid profileID;
    QString name;
    QString typeRaw;
    std::optional<QByteArray> iconData;
    QByteArray itemsData;
    QByteArray triggersData;
    std::optional<QString> urlDomain;

private:
    QUuid m_id;
};

} // namespace tessarune
