/*
 * Builds, reads, writes, compares and hashes boards. The same six fields run through the
 * constructor, both JSON methods, operator== and qHash, so a new field has to be added to each of
 * them. Texts compare and hash by canonical equivalence, which keeps equal boards on equal hashes.
 */
#include "Data/Models/Board.hpp"

#include "Data/Models/ValueHash.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

// Inside the parentheses a name means the parameter, outside them the member. The list follows the
// order of declaration, in which the private m_id comes last.
Board::Board(const QUuid& id, QString name, std::optional<QString> appBundleID, std::optional<LurelIcon> icon,
             std::vector<MenuItem> items, std::optional<QString> triggerHint)
    : name(std::move(name))
    , appBundleID(std::move(appBundleID))
    , icon(std::move(icon))
    , items(std::move(items))
    , triggerHint(std::move(triggerHint))
    , m_id(id) {}

JsonValue Board::toJson() const {
    JsonValue object = JsonValue::object();
    object["id"] = jsonUuid(m_id);
    object["name"] = jsonString(name);
    putOptional(object, "appBundleID", appBundleID);
    putOptional(object, "icon", icon, [](const LurelIcon& i) { return i.toJson(); });
    // Written even when there are no items, as an empty array.
    JsonValue itemArray = JsonValue::array();
    for (const MenuItem& item : items) {
        itemArray.push_back(item.toJson());
    }
    object["items"] = std::move(itemArray);
    putOptional(object, "triggerHint", triggerHint);
    return object;
}

// The id and name are read as required values, the rest as optional ones. Missing items give an
// empty list, so such a board is written back with an empty array.
Board Board::fromJson(const JsonReader& reader) {
    reader.requireObject();
    const QUuid id = reader.uuid("id");
    QString name = reader.string("name");
    std::optional<QString> appBundleID = reader.optString("appBundleID");
    std::optional<LurelIcon> icon = reader.opt("icon", [](const JsonReader& r) { return LurelIcon::fromJson(r); });
    // All or nothing: one unreadable item fails the board.
    std::vector<MenuItem> items =
        reader.opt("items", [](const JsonReader& r) { return r.array(&MenuItem::fromJson); })
            .value_or(std::vector<MenuItem>{});
    std::optional<QString> triggerHint = reader.optString("triggerHint");
    return Board(id, std::move(name), std::move(appBundleID), std::move(icon), std::move(items),
                 std::move(triggerHint));
}

// Compares the whole content, not just the identity: two boards with the same id but reordered
// items are unequal.
bool operator==(const Board& a, const Board& b) {
    return a.m_id == b.m_id && nfcEquals(a.name, b.name) && nfcEquals(a.appBundleID, b.appBundleID) &&
           a.icon == b.icon && a.items == b.items && nfcEquals(a.triggerHint, b.triggerHint);
}

size_t qHash(const Board& board, size_t seed) noexcept {
    seed = qHash(board.id(), seed);
    seed = nfcHash(board.name, seed);
    seed = nfcHash(board.appBundleID, seed);
    seed = hashOptional(board.icon, seed);
    // The count goes in first, then each item is hashed with the previous result as its seed, so
    // the order of the items affects the hash.
    seed = ::qHash(board.items.size(), seed);
    for (const MenuItem& item : board.items) {
        seed = qHash(item, seed);
    }
    return nfcHash(board.triggerHint, seed);
}

} // namespace tessarune
