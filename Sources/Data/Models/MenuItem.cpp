/*
 * Builds menu items, orders them by slot, fills slot numbers into titles, and converts items to
 * and from JSON. Sorting and title numbering both read `order`, which is zero-based and need not
 * be unique or contiguous within a list. Reading accepts an older icon form, while writing
 * produces only the current one. Equality and hashing cover the same fields and must change
 * together.
 */
#include "Data/Models/MenuItem.hpp"

#include "Data/Models/ValueHash.hpp"
#include "Utilities/JsonReader.hpp"

#include <algorithm>

namespace tessarune {

MenuItem::MenuItem(const QUuid& id, QString title, LurelIcon icon, Action action, int64_t order,
                   std::optional<QString> selectionKey, std::optional<LabelDisplay> labelDisplay)
    : title(std::move(title))
    , icon(std::move(icon))
    , action(std::move(action))
    , order(order)
    , selectionKey(std::move(selectionKey))
    , labelDisplay(labelDisplay)
    , m_id(id) {}

MenuItem::MenuItem(const QUuid& id, QString title, const QString& iconName, Action action, int64_t order,
                   std::optional<QString> selectionKey, std::optional<LabelDisplay> labelDisplay)
    : MenuItem(id, std::move(title), LurelIcon::sfSymbol(iconName), std::move(action), order,
               std::move(selectionKey), labelDisplay) {}

QString MenuItem::resolvedTitle(const QString& title, int64_t order) {
    if (!title.contains(u'#')) {
        return title;
    }
    // order + 1 overflows at the top of the range; the unsigned form holds the true number there.
    const QString number = order < 0 ? QString::number(order + 1) : QString::number(uint64_t(order) + 1);
    QString resolved = title;
    // An item with order 2 turns "Tab #n" into "Tab 3". The inserted number has no '#', so the
    // second replacement cannot alter what the first one put in.
    resolved.replace(QStringLiteral("#n"), number);
    resolved.replace(QStringLiteral("#N"), number);
    return resolved;
}

bool MenuItem::isSlotOrdered(const std::vector<MenuItem>& items) {
    // The strict comparison lets equal orders pass: 0, 1, 1, 4 counts as sorted, and so does an
    // empty list.
    return std::is_sorted(items.begin(), items.end(), [](const MenuItem& a, const MenuItem& b) { return a.order < b.order; });
}

std::vector<MenuItem> MenuItem::slotOrdered(const std::vector<MenuItem>& items) {
    if (isSlotOrdered(items)) {
        return items; // as a list is usually stored
    }
    // Sorted by address, then copied once: moving whole items about costs more than copying them.
    std::vector<const MenuItem*> byAddress;
    byAddress.reserve(items.size());
    for (const MenuItem& item : items) {
        byAddress.push_back(&item);
    }
    // Stability keeps items with equal orders in list order: orders 2, 0, 2 come out as the
    // second, first and third item. The pointers refer into `items`, which must stay unchanged
    // until the copying below is done.
    std::stable_sort(byAddress.begin(), byAddress.end(), [](const MenuItem* a, const MenuItem* b) { return a->order < b->order; });
    std::vector<MenuItem> sorted;
    sorted.reserve(items.size());
    for (const MenuItem* item : byAddress) {
        sorted.push_back(*item);
    }
    return sorted;
}

JsonValue MenuItem::toJson() const {
    JsonValue object = JsonValue::object();
    object["id"] = jsonUuid(m_id);
    object["title"] = jsonString(title);
    object["icon"] = icon.toJson();
    object["action"] = action.toJson();
    object["order"] = order;
    putOptional(object, "selectionKey", selectionKey);
    putOptional(object, "labelDisplay", labelDisplay, [](LabelDisplay d) { return jsonEnum(d); });
    return object;
}

MenuItem MenuItem::fromJson(const JsonReader& reader) {
    reader.requireObject();
    const QUuid id = reader.uuid("id");
    QString title = reader.string("title");
    // The older form named only a symbol; "iconName" counts only when "icon" is absent.
    std::optional<LurelIcon> icon = reader.opt("icon", [](const JsonReader& r) { return LurelIcon::fromJson(r); });
    if (!icon) {
        // With neither key present the item still loads, with a symbol of empty name. `icon`
        // therefore holds a value from here on, which the dereference in the return relies on.
        icon = LurelIcon::sfSymbol(reader.optString("iconName").value_or(QString()));
    }
    Action action = Action::fromJson(reader.at("action"));
    const auto order = reader.integer<int64_t>("order");
    std::optional<QString> selectionKey = reader.optString("selectionKey");
    // Lenient: anything but a known label-display text means the ring's own setting.
    const std::optional<LabelDisplay> labelDisplay =
        RingAppearance::readLabelDisplayLeniently(reader, "labelDisplay");
    return MenuItem(id, std::move(title), std::move(*icon), std::move(action), order, std::move(selectionKey),
                    labelDisplay);
}

bool operator==(const MenuItem& a, const MenuItem& b) {
    // Texts are compared by canonical equivalence, so an "é" stored as one code point equals an
    // "e" followed by a combining accent.
    return a.m_id == b.m_id && nfcEquals(a.title, b.title) && a.icon == b.icon && a.action == b.action &&
           a.order == b.order && nfcEquals(a.selectionKey, b.selectionKey) &&
           a.labelDisplay == b.labelDisplay;
}

// Equal items must hash equally, so the texts that equality compares with nfcEquals go through
// nfcHash here. Each result seeds the next call.
size_t qHash(const MenuItem& item, size_t seed) noexcept {
    seed = qHash(item.id(), seed);
    seed = nfcHash(item.title, seed);
    seed = qHash(item.icon, seed);
    seed = qHash(item.action, seed);
    // The qHash overloads in this namespace hide Qt's global ones, and a plain integer brings no
    // namespace of its own to the lookup, hence the explicit `::`.
    seed = ::qHash(item.order, seed);
    seed = nfcHash(item.selectionKey, seed);
    return hashOptional(item.labelDisplay, seed);
}

} // namespace tessarune
