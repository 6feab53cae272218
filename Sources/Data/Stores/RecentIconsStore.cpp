/*
 * Keeps a short history of chosen icons in user defaults. Recording is a read-change-write round:
 * load decodes the stored list, merged builds the new one in memory, and record encodes and stores
 * it whole. One element that fails to decode makes the entire list read as empty, so the following
 * record then stores a list of just its own icon.
 */
#include "Data/Stores/RecentIconsStore.hpp"

#include "Utilities/JsonReader.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <algorithm>

namespace tessarune {

std::vector<LurelIcon> RecentIconsStore::load(const UserDefaults& defaults) {
    const auto bytes = defaults.dataValue(QString::fromLatin1(key));
    if (!bytes) {
        return {};
    }
    try {
        const JsonValue root = parseJson(*bytes);
        return JsonReader(root).array([](const JsonReader& element) { return LurelIcon::fromJson(element); });
    } catch (const DecodeError&) {
        return {}; // left as stored; the next record replaces it
    }
}

void RecentIconsStore::record(const LurelIcon& icon, UserDefaults defaults) {
    const std::vector<LurelIcon> list = merged(load(defaults), icon, maxCount);
    JsonValue array = JsonValue::array();
    for (const auto& entry : list) {
        array.push_back(entry.toJson());
    }
    QByteArray bytes;
    try {
        bytes = encodeJson(array);
    } catch (const nlohmann::json::exception&) {
        return; // an icon text that JSON cannot hold: the stored list stays
    }
    if (!defaults.setData(QString::fromLatin1(key), bytes)) {
        AppLog::data().error(QStringLiteral("RecentIconsStore: %1").arg(defaults.lastWriteError()));
    }
}

std::vector<LurelIcon> RecentIconsStore::merged(const std::vector<LurelIcon>& list, const LurelIcon& icon, int max) {
    std::vector<LurelIcon> out;
    out.reserve(list.size() + 1);
    out.push_back(icon);
    std::copy_if(list.begin(), list.end(), std::back_inserter(out),
                 [&](const LurelIcon& entry) { return !(entry == icon); });
    // This never grows the list, so the fill value goes unused. With 16 other icons stored and a
    // max of 16, the 17 entries lose the oldest; a max of 0 drops even the new icon.
    out.resize(std::min(out.size(), size_t(std::max(max, 0))), icon);
    return out;
}

} // namespace tessarune
