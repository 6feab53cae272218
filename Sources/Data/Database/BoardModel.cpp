#include "Data/Database/BoardModel.hpp"

#include "Utilities/UuidText.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

namespace {

const QString idColumn = QStringLiteral("id");
const QString nameColumn = QStringLiteral("name");
const QString itemsColumn = QStringLiteral("itemsData");
const QString hintColumn = QStringLiteral("triggerHint");
const QString bundleColumn = QStringLiteral("appBundleID");
const QString iconColumn = QStringLiteral("iconData");

QVariant optionalValue(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<QByteArray>& value) {
    return value ? QVariant(*value) : QVariant();
}

DecodeError badColumn(const QString& column, const char* expected) {
    return DecodeError(DecodeError::Kind::typeMismatch, {column.toStdString()},
                       QStringLiteral("column %1 does not hold %2").arg(column, QLatin1String(expected)));
}

QString requiredText(const DatabaseRow& row, const QString& column) {
    const QVariant value = row.value(column);
    if (value.typeId() != QMetaType::QString) {
        throw badColumn(column, "text");
    }
    return value.toString();
}

std::optional<QString> optionalText(const DatabaseRow& row, const QString& column) {
    const QVariant value = row.value(column);
    if (!value.isValid()) {
        return std::nullopt;
    }
    if (value.typeId() != QMetaType::QString) {
        throw badColumn(column, "text");
    }
    return value.toString();
}

std::optional<QByteArray> optionalBytes(const DatabaseRow& row, const QString& column) {
    const QVariant value = row.value(column);
    if (!value.isValid()) {
        return std::nullopt;
    }
    // SQLite keeps a value's own storage class; text written by another tool still reads as bytes.
    if (value.typeId() != QMetaType::QByteArray && value.typeId() != QMetaType::QString) {
        throw badColumn(column, "bytes");
    }
    return value.toByteArray();
}

} // namespace

DatabaseSchema BoardModel::schema() {
    return DatabaseSchema{QString::fromLatin1(schemaVersion),
                          {DatabaseTable{QString::fromLatin1(entityName),
                                         {{idColumn, DatabaseColumnType::text, false, true},
                                          {nameColumn, DatabaseColumnType::text},
                                          {itemsColumn, DatabaseColumnType::blob},
                                          {hintColumn, DatabaseColumnType::text, true},
                                          {bundleColumn, DatabaseColumnType::text, true},
                                          {iconColumn, DatabaseColumnType::blob, true}}}}};
}

BoardModel::BoardModel(const QUuid& id, QString name, QByteArray itemsData, std::optional<QString> triggerHint,
                       std::optional<QString> appBundleID, std::optional<QByteArray> iconData)
    : name(std::move(name))
    , itemsData(std::move(itemsData))
    , triggerHint(std::move(triggerHint))
    , appBundleID(std::move(appBundleID))
    , iconData(std::move(iconData))
    , m_id(id) {}

BoardModel BoardModel::make(const Board& board) {
    QByteArray items = encodeItems(board.items);
    std::optional<QByteArray> icon = encodeIcon(board.icon);
    return BoardModel(board.id(), board.name, std::move(items), board.triggerHint, board.appBundleID, std::move(icon));
}

void BoardModel::update(const Board& board) {
    name = board.name;
    itemsData = encodeItems(board.items);
    triggerHint = board.triggerHint;
    appBundleID = board.appBundleID;
    iconData = encodeIcon(board.icon);
}

Board BoardModel::toBoard() const {
    std::vector<MenuItem> items = decodeItems(itemsData);
    return Board(m_id, name, appBundleID, decodeIcon(iconData), std::move(items), triggerHint);
}

QByteArray BoardModel::encodeItems(const std::vector<MenuItem>& items) {
    JsonValue array = JsonValue::array();
    for (const MenuItem& item : items) {
        array.push_back(item.toJson());
    }
    return encodeJson(array);
}

std::vector<MenuItem> BoardModel::decodeItems(const QByteArray& data) {
    const JsonValue root = parseJson(data);
    return JsonReader(root).array(&MenuItem::fromJson);
}

std::optional<QByteArray> BoardModel::encodeIcon(const std::optional<LurelIcon>& icon) {
    if (!icon) {
        return std::nullopt;
    }
    return encodeJson(icon->toJson());
}

std::optional<LurelIcon> BoardModel::decodeIcon(const std::optional<QByteArray>& data) {
    if (!data) {
        return std::nullopt;
    }
    try {
        const JsonValue root = parseJson(*data);
        return LurelIcon::fromJson(JsonReader(root));
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::vector<std::pair<QString, QByteArray>> BoardModel::undecodableBlobs() const {
    std::vector<std::pair<QString, QByteArray>> blobs;
    try {
        decodeItems(itemsData);
    } catch (const std::exception&) {
        blobs.emplace_back(itemsColumn, itemsData);
    }
    if (iconData) {
        try {
            LurelIcon::fromJson(JsonReader(parseJson(*iconData)));
        } catch (const std::exception&) {
            blobs.emplace_back(iconColumn, *iconData);
        }
    }
    return blobs;
}

DatabaseRow BoardModel::row() const {
    return DatabaseRow{{idColumn, uuidText(m_id)},         {nameColumn, name},
                       {itemsColumn, itemsData},           {hintColumn, optionalValue(triggerHint)},
                       {bundleColumn, optionalValue(appBundleID)}, {iconColumn, optionalValue(iconData)}};
}

BoardModel BoardModel::fromRow(const DatabaseRow& row) {
    const QString idText = requiredText(row, idColumn);
    const std::optional<QUuid> id = uuidFromText(idText);
    if (!id) {
        throw DecodeError(DecodeError::Kind::dataCorrupted, {idColumn.toStdString()},
                          QStringLiteral("record id %1 is not a UUID").arg(idText));
    }
    const std::optional<QByteArray> items = optionalBytes(row, itemsColumn);
    if (!items) {
        throw DecodeError(DecodeError::Kind::valueNotFound, {itemsColumn.toStdString()},
                          QStringLiteral("record without items"));
    }
    return BoardModel(*id, requiredText(row, nameColumn), *items, optionalText(row, hintColumn),
                      optionalText(row, bundleColumn), optionalBytes(row, iconColumn));
}

} // namespace tessarune
