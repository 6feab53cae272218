// Keys that choose an item of an open menu from the keyboard.

#include "Data/Models/MenuItem.hpp"

#include "Utilities/TextNormalization.hpp"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace tessarune {

namespace {

// Keys compare case-insensitively and by canonical equivalence.
QString foldedKey(const QString& key) {
    return nfc(key.toLower());
}

// The item with the lowest order; among equal orders the first in list order.
template <class Predicate>
std::optional<MenuItem> lowestMatching(const std::vector<MenuItem>& items, Predicate matches) {
    const MenuItem* best = nullptr;
    for (const MenuItem& item : items) {
        if (matches(item) && (!best || item.order < best->order)) {
            best = &item;
        }
    }
    return best ? std::optional<MenuItem>(*best) : std::nullopt;
}

} // namespace

const QStringList& MenuItem::selectionKeyPool() {
    // The number row of a US keyboard, one key per ring slot.
    static const QStringList pool{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                  QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                  QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("=")};
    return pool;
}

QString MenuItem::defaultSelectionKey() const {
    const QStringList& pool = selectionKeyPool();
    if (order < 0 || order >= int64_t(pool.size())) {
        return QString();
    }
    return pool[qsizetype(order)];
}

QString MenuItem::resolvedSelectionKey() const {
    if (selectionKey && !selectionKey->isEmpty()) {
        return *selectionKey;
    }
    return defaultSelectionKey();
}

QHash<QUuid, QString> MenuItem::resolvedSelectionKeys(const std::vector<MenuItem>& items) {
    // Slot order without copying the items: a list menu can hold thousands of them.
    std::vector<const MenuItem*> sorted;
    sorted.reserve(items.size());
    for (const MenuItem& item : items) {
        sorted.push_back(&item);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MenuItem* a, const MenuItem* b) { return a->order < b->order; });
    QHash<QUuid, QString> keys;
    QSet<QString> used;
    std::vector<bool> mapped(sorted.size(), false);

    // Explicit keys win; of two equal ones the earlier in slot order keeps it.
    for (size_t i = 0; i < sorted.size(); ++i) {
        const MenuItem& item = *sorted[i];
        if (!item.selectionKey || item.selectionKey->isEmpty()) {
            continue;
        }
        const QString folded = foldedKey(*item.selectionKey);
        if (used.contains(folded)) {
            continue;
        }
        used.insert(folded);
        keys.insert(item.id(), *item.selectionKey);
        mapped[i] = true;
    }

    // Keys are only ever taken, so once the pool has none left no later item finds one there.
    bool poolUsedUp = false;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (mapped[i]) {
            continue;
        }
        const MenuItem& item = *sorted[i];
        QString chosen = item.defaultSelectionKey();
        if (chosen.isEmpty() || used.contains(foldedKey(chosen))) {
            chosen.clear();
            if (!poolUsedUp) {
                for (const QString& candidate : selectionKeyPool()) {
                    if (!used.contains(foldedKey(candidate))) {
                        chosen = candidate;
                        break;
                    }
                }
                poolUsedUp = chosen.isEmpty();
            }
        }
        if (chosen.isEmpty()) {
            continue;
        }
        used.insert(foldedKey(chosen));
        keys.insert(item.id(), chosen);
    }
    return keys;
}

std::optional<MenuItem> MenuItem::selectionKeyIsTaken(const QString& key, const MenuItem& editing,
                                                      const std::vector<MenuItem>& items) {
    const QString folded = foldedKey(key);
    if (folded.isEmpty()) {
        return std::nullopt;
    }
    return lowestMatching(items, [&](const MenuItem& item) {
        return item.id() != editing.id() && foldedKey(item.selectionKey.value_or(QString())) == folded;
    });
}

std::optional<QString> MenuItem::sanitizedSelectionKey(const QString& typed) {
    const QString trimmed = trimWhitespaceAndNewlines(typed);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // One user-perceived character: combining marks and composed emoji stay whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size());
}

std::optional<MenuItem> MenuItem::itemForSelectionKey(const QString& pressed, const std::vector<MenuItem>& items) {
    const QString folded = foldedKey(pressed);
    if (folded.isEmpty()) {
        return std::nullopt;
    }
    const QHash<QUuid, QString> keys = resolvedSelectionKeys(items);
    return lowestMatching(items, [&](const MenuItem& item) {
        const auto it = keys.constFind(item.id());
        return it != keys.constEnd() && foldedKey(*it) == folded;
    });
}

} // namespace tessarune
