/*
 * Compares, hashes, writes and reads the library record. Its three lists go through shared helpers
 * that differ only in the callable passed for one element: hashList for hashing, jsonArray for
 * writing and optionalList for reading. Equality and hashing both treat canonically equivalent
 * group names as the same, and they have to change together so that equal libraries keep equal
 * hashes.
 */
#include "Data/Models/GlobalLibrary.hpp"

#include "Data/Models/ValueHash.hpp"
#include "Utilities/JsonReader.hpp"

#include <algorithm>

namespace tessarune {

namespace {

template <class T, class Hash> size_t hashList(const std::vector<T>& list, size_t seed, Hash&& hash) {
    // The size goes in before the elements, so moving an element from the end of one list to the
    // start of the next changes what is hashed. The leading :: is needed because the qHash
    // overloads of this namespace hide Qt's own, and a plain integer brings in no namespace to
    // search.
    seed = ::qHash(list.size(), seed);
    for (const T& element : list) {
        // Each result seeds the next element, which makes the hash depend on order, as the
        // comparison does.
        seed = hash(element, seed);
    }
    return seed;
}

template <class T, class Write> JsonValue jsonArray(const std::vector<T>& list, Write&& write) {
    JsonValue array = JsonValue::array();
    for (const T& element : list) {
        array.push_back(write(element));
    }
    return array;
}

template <class Read> auto optionalList(const JsonReader& reader, std::string_view key, Read&& read) {
    using Element = std::invoke_result_t<Read&, const JsonReader&>;
    // The list's element type follows from what read returns, so the fallback is an empty vector
    // of the same type.
    return reader.opt(key, [&](const JsonReader& r) { return r.array(read); })
        .value_or(std::vector<Element>{});
}

} // namespace

bool GlobalLibrary::operator==(const GlobalLibrary& other) const {
    return savedTriggers == other.savedTriggers && savedActions == other.savedActions &&
           std::ranges::equal(actionGroupOrder, other.actionGroupOrder,
                              [](const QString& a, const QString& b) { return nfcEquals(a, b); });
}

size_t qHash(const GlobalLibrary& library, size_t seed) noexcept {
    seed = hashList(library.savedTriggers, seed, [](const SavedTrigger& t, size_t s) { return qHash(t, s); });
    seed = hashList(library.savedActions, seed, [](const SavedAction& a, size_t s) { return qHash(a, s); });
    return hashList(library.actionGroupOrder, seed,
                    [](const QString& name, size_t s) { return nfcHash(name, s); });
}

JsonValue GlobalLibrary::toJson() const {
    return JsonValue{
        {"savedTriggers", jsonArray(savedTriggers, [](const SavedTrigger& t) { return t.toJson(); })},
        {"savedActions", jsonArray(savedActions, [](const SavedAction& a) { return a.toJson(); })},
        {"actionGroupOrder", jsonArray(actionGroupOrder, jsonString)},
    };
}

GlobalLibrary GlobalLibrary::fromJson(const JsonReader& reader) {
    // No key below is required, so the object check is made explicitly before the first lookup.
    reader.requireObject();
    GlobalLibrary library;
    library.savedTriggers = optionalList(reader, "savedTriggers", SavedTrigger::fromJson);
    library.savedActions = optionalList(reader, "savedActions", SavedAction::fromJson);
    library.actionGroupOrder =
        optionalList(reader, "actionGroupOrder", [](const JsonReader& r) { return r.string(); });
    return library;
}

} // namespace tessarune
