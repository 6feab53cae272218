#pragma once

#include "Data/Database/DatabaseContext.hpp"
#include "Data/Database/DatabaseSchema.hpp"
#include "Data/Models/Board.hpp"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace tessarune {

// The stored record of one board in boards.store: scalar fields as columns, the item list and the icon
// as JSON blobs. Records stay inside the board store; everything outside sees Board values.
class BoardModel {
public:
    static constexpr const char* entityName = "BoardModel";
    static constexpr const char* schemaVersion = "1.0.0";

    // The boards store holds this one record type.
    static DatabaseSchema schema();

    BoardModel(const QUuid& id, QString name, QByteArray itemsData, std::optional<QString> triggerHint,
               std::optional<QString> appBundleID, std::optional<QByteArray> iconData);

    // Throw nlohmann::json::exception when a blob cannot be written.
    static BoardModel make(const Board& board);
    void update(const Board& board); // everything but the id
    // Throws DecodeError when the item list does not read; an unreadable icon reads as none.
    Board toBoard() const;

    static QByteArray encodeItems(const std::vector<MenuItem>& items);
    static std::vector<MenuItem> decodeItems(const QByteArray& data);
    static std::optional<QByteArray> encodeIcon(const std::optional<LurelIcon>& icon);
    static std::optional<LurelIcon> decodeIcon(const std::optional<QByteArray>& data);

    // The blobs as stored that do not read, by column.
    std::vector<std::pair<QString, QByteArray>> undecodableBlobs() const;

    DatabaseRow row() const;
    // Throws DecodeError for a row whose id or columns are not of this record.
    static BoardModel fromRow(const DatabaseRow& row);

    const QUuid& id() const { return m_id; }

    QString name;
    QByteArray itemsData;
    std::optional<QString> triggerHint;
    std::optional<QString> appBundleID;
    std::optional<QByteArray> iconData;

private:
    QUuid m_id;
};

} // namespace tessarune
