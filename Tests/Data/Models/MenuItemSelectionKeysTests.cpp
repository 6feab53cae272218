/*
 * Checks how items in a list get their selection keys, how a pressed key finds its item, and how a
 * clash is reported while a key is edited. Lists are written in the letter-and-slot notation, and
 * results are turned back into letters so that failures read like the tables. Resolution takes
 * account of the whole list, whereas the default key depends on one item's slot alone.
 */
#include "Data/Models/MenuItem.hpp"

#include "ItemNotation.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tessarune;
using namespace tessarune::test;

namespace {

// Resolved keys as "A 1, B 2", in list order; items without a key are left out.
std::string resolved(const std::vector<MenuItem>& list) {
    // The hash has no dependable order, so the text is built by walking the list and looking each
    // id up. An item that got no key is skipped, not shown as blank.
    const QHash<QUuid, QString> keys = MenuItem::resolvedSelectionKeys(list);
    QStringList parts;
    for (const MenuItem& item : list) {
        if (keys.contains(item.id())) {
            parts << letterOf(item.id()) + u' ' + keys.value(item.id());
        }
    }
    return parts.join(QStringLiteral(", ")).toStdString();
}

std::string found(const QString& pressed, const std::vector<MenuItem>& list) {
    const auto item = MenuItem::itemForSelectionKey(pressed, list);
    return item ? letterOf(item->id()).toStdString() : "none";
}

// The letter being edited must occur in the list, because the search result is dereferenced
// without a check.
std::string taken(const QString& key, const QString& editing, const std::vector<MenuItem>& list) {
    const auto editedItem = std::find_if(list.begin(), list.end(),
                                         [&](const MenuItem& item) { return item.id() == letterID(editing); });
    const auto item = MenuItem::selectionKeyIsTaken(key, *editedItem, list);
    return item ? letterOf(item->id()).toStdString() : "none";
}

} // namespace

TEST(MenuItemSelectionKeys, ResolutionFollowsTheWorkedExamples) {
    // Explicit keys beat slot keys: in "A0 B1[1] C2" B holds 1, so A takes the next free key, 2,
    // and C keeps 3. Between equal explicit keys, ignoring case, the lower order wins and the
    // loser is treated as having none. Order counts, not list position: in "A0[] B-1" B comes
    // first and takes 1, leaving 2 for A. The pool has twelve keys, so a thirteenth item without
    // an explicit key gets none.
    const struct {
        const char* items;
        const char* keys;
    } cases[] = {
        {"A0 B1 C2", "A 1, B 2, C 3"},
        {"A0 B1[1] C2", "A 2, B 1, C 3"},
        {"A0[2] B1 C2", "A 2, B 1, C 3"},
        {"A0[x] B1[X] C2", "A x, B 2, C 3"},
        {"A0 B9 C10 D11 E12", "A 1, B 0, C -, D =, E 2"},
        {"A3 B3", "A 4, B 1"},
        {"A0 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10 L11 M12", "A 1, B 2, C 3, D 4, E 5, F 6, G 7, H 8, I 9, J 0, K -, L ="},
        // Explicit keys go beyond the pool; an empty explicit key means none.
        {"A0 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10 L11 M12[q]", "A 1, B 2, C 3, D 4, E 5, F 6, G 7, H 8, I 9, J 0, K -, L =, M q"},
        {"A0[] B-1", "A 2, B 1"},
        {"A0[ab] B1[AB]", "A ab, B 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolved(items(QString::fromUtf8(c.items))), c.keys) << c.items;
    }
}

TEST(MenuItemSelectionKeys, PressedKeysAndClashesFollowTheWorkedExamples) {
    const auto list = items(QStringLiteral("A0[x] B1[X] C2"));
    // B lost the shared key to A and answers to 2 instead. Nothing answers to 1, since A's
    // explicit key replaces its slot key.
    EXPECT_EQ(found(QStringLiteral("X"), list), "A");
    EXPECT_EQ(found(QStringLiteral("x"), list), "A");
    EXPECT_EQ(found(QStringLiteral("2"), list), "B");
    EXPECT_EQ(found(QStringLiteral("3"), list), "C");
    EXPECT_EQ(found(QStringLiteral("1"), list), "none");
    EXPECT_EQ(found(QStringLiteral(""), list), "none");

    // A clash is sought among explicit keys of the other items. Editing A with "X" therefore
    // reports B and not A itself, and "3" is free even though C currently resolves to it.
    EXPECT_EQ(taken(QStringLiteral("x"), QStringLiteral("C"), list), "A");
    EXPECT_EQ(taken(QStringLiteral("X"), QStringLiteral("A"), list), "B");
    EXPECT_EQ(taken(QStringLiteral("3"), QStringLiteral("A"), list), "none");
    // Two empty keys do not clash, as empty means no explicit key.
    EXPECT_EQ(taken(QStringLiteral(""), QStringLiteral("A"), items(QStringLiteral("A0 B1[]"))), "none");
    // The lowest order wins, whatever the list order.
    EXPECT_EQ(taken(QStringLiteral("k"), QStringLiteral("A"), items(QStringLiteral("A0 B5[k] C2[K]"))), "C");

    // A key of several characters has to match as a whole, so "a" alone does not find "ab".
    EXPECT_EQ(found(QStringLiteral("AB"), items(QStringLiteral("A0[ab] B1"))), "A");
    EXPECT_EQ(found(QStringLiteral("a"), items(QStringLiteral("A0[ab] B1"))), "none");
}

TEST(MenuItemSelectionKeys, DefaultKeyIsTheSlotsKeyOnlyInsideTheRing) {
    // Slots 0 to 11 map to keys; the values just outside and the extremes of the type give an
    // empty text. Computing order + 1 before the range check would overflow at the maximum.
    const struct {
        int64_t order;
        const char* key;
    } cases[] = {{0, "1"}, {8, "9"}, {9, "0"}, {10, "-"}, {11, "="}, {12, ""}, {-1, ""},
                 {std::numeric_limits<int64_t>::max(), ""}, {std::numeric_limits<int64_t>::min(), ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(letterItem(QStringLiteral("A"), c.order).defaultSelectionKey().toStdString(), c.key) << c.order;
    }
    EXPECT_EQ(letterItem(QStringLiteral("A"), 3, QStringLiteral("q")).resolvedSelectionKey(), QStringLiteral("q"));
    // The QString() argument makes the optional hold an empty text, which counts as no key, so
    // slot 3 falls back to "4".
    EXPECT_EQ(letterItem(QStringLiteral("A"), 3, QString()).resolvedSelectionKey(), QStringLiteral("4"));
}

TEST(MenuItemSelectionKeys, SanitisingKeepsOneWholeCharacter) {
    // One character means what a reader sees as one: "e" with its combining accent stays together,
    // and so does the family emoji of three people joined by U+200D. Leading space is dropped
    // first, including the full-width space U+3000.
    const struct {
        QString typed;
        std::optional<QString> key;
    } cases[] = {
        {QStringLiteral("  Ab"), QStringLiteral("A")},
        {QStringLiteral("  "), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("="), QStringLiteral("=")},
        {QStringLiteral("\n\tz \n"), QStringLiteral("z")},
        {QString::fromUtf8("e\u0301x"), QString::fromUtf8("e\u0301")},
        {QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467!"),
         QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {QString::fromUtf8("\u3000あい"), QString::fromUtf8("あ")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuItem::sanitizedSelectionKey(c.typed), c.key) << c.typed.toStdString();
    }
}
