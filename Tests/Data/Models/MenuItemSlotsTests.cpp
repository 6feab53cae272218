/*
 * Exercises the list operations that keep items in numbered slots: insert, remove, move, compact,
 * the slot queries and the reordering of ids. An item's slot is its order value, independent of
 * its position in the list, and operations change orders while the remaining items stay in list
 * position. Most cases run text through a helper and compare text, so a row shows the list before
 * and after. Orders beyond the ring, up to the limits of int64_t, are legal input and must not
 * overflow.
 */
#include "Data/Models/MenuItem.hpp"

#include "ItemNotation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace tessarune;
using namespace tessarune::test;

namespace {

// Valid ring slots are 0 to 11. Only the operations given this limit know about it; removing,
// moving and compacting take none.
constexpr int64_t ringLimit = 12;
constexpr int64_t maxOrder = std::numeric_limits<int64_t>::max();
constexpr int64_t minOrder = std::numeric_limits<int64_t>::min();

const QString twelve = QStringLiteral("A0 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10 L11");

// N starts with order 99 so that a result can show it only if the requested slot was ignored. It
// is added at the end of the list, which is why N stands last in the expected texts. The letters
// used must be A to Z, as others print as "?".
std::string inserted(const QString& list, int64_t slot) {
    const auto result = MenuItem::itemsInserting(letterItem(QStringLiteral("N"), 99), items(list), slot, ringLimit);
    return result ? notation(*result) : std::string("none");
}

std::string removed(const QString& letter, const QString& list) {
    return notation(MenuItem::itemsRemoving(letterID(letter), items(list)));
}

// The argument order differs from the call it wraps, so the rows read as letter, target slot,
// list.
std::string moved(const QString& letter, int64_t slot, const QString& list) {
    return notation(MenuItem::itemsMovingToSlot(items(list), letterID(letter), slot));
}

std::string compacted(const QString& list) {
    return notation(MenuItem::itemsCompacted(items(list)));
}

// The operation is held as a function and runs inside the loop, so its result is compared right
// beside the rule's name.
struct RuleCase {
    const char* rule;
    std::function<std::string()> apply;
    const char* expected;
};

} // namespace

TEST(MenuItemSlots, ListRulesFollowTheWorkedExamples) {
    // Insertion shifts items only as far as the nearest free slot above, or below if there is
    // none. In "A0 B1 C2 D4" at 1, B and C move to 2 and 3 and D stays. With slot 0 free and 1 to
    // 11 taken, inserting at 5 sends slots 1 to 5 down by one and leaves 6 to 11. Removal closes
    // the run up to the first gap, taking one item per slot: removing A from "A3 B4 C4 D5" moves B
    // to 3 and D to 4, while C stays. Moving swaps with the first occupant and does not clamp the
    // target.
    const std::vector<RuleCase> cases = {
        {"insert into free slot", [] { return inserted(QStringLiteral("A0 B1 C3"), 2); }, "A0 B1 C3 N2"},
        {"insert moves run up", [] { return inserted(QStringLiteral("A0 B1 C2 D4"), 1); }, "A0 B2 C3 D4 N1"},
        {"insert at 11 moves run down", [] { return inserted(QStringLiteral("A0 B2 C3 D4 E5 F6 G7 H8 I9 J10 K11"), 11); },
         "A0 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10 N11"},
        {"insert at 5 moves run down", [] { return inserted(QStringLiteral("A1 B2 C3 D4 E5 F6 G7 H8 I9 J10 K11"), 5); },
         "A0 B1 C2 D3 E4 F6 G7 H8 I9 J10 K11 N5"},
        {"insert moves shared slot up", [] { return inserted(QStringLiteral("A1 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10"), 3); },
         "A1 B1 C2 D4 E5 F6 G7 H8 I9 J10 K11 N3"},
        {"insert beyond ring lowered", [] { return inserted(QStringLiteral("A0"), 14); }, "A0 N11"},
        {"insert below ring raised", [] { return inserted(QStringLiteral("A0 B1"), -3); }, "A1 B2 N0"},
        {"insert into full ring", [] { return inserted(twelve, 4); }, "none"},
        {"insert at free slot moves nobody", [] { return inserted(QStringLiteral("A0 B5"), 3); }, "A0 B5 N3"},
        {"insert leaves outside orders alone", [] { return inserted(QStringLiteral("A0 B1 Z12"), 0); }, "A1 B2 Z12 N0"},
        {"remove closes run", [] { return removed(QStringLiteral("B"), QStringLiteral("A0 B1 C2 D4")); }, "A0 C1 D4"},
        {"remove first", [] { return removed(QStringLiteral("A"), QStringLiteral("A0 B1 C3")); }, "B0 C3"},
        {"remove shared slot moves first only", [] { return removed(QStringLiteral("A"), QStringLiteral("A3 B4 C4 D5")); }, "B3 C4 D4"},
        {"remove unknown", [] { return removed(QStringLiteral("Z"), QStringLiteral("A0 B1")); }, "A0 B1"},
        {"remove before gap moves nobody", [] { return removed(QStringLiteral("A"), QStringLiteral("A0 B2")); }, "B2"},
        {"remove pulls outside order into the ring", [] { return removed(QStringLiteral("A"), QStringLiteral("A11 B12")); }, "B11"},
        {"move swaps", [] { return moved(QStringLiteral("A"), 2, QStringLiteral("A0 B1 C2")); }, "A2 B1 C0"},
        {"move to free slot", [] { return moved(QStringLiteral("A"), 5, QStringLiteral("A0 B1")); }, "A5 B1"},
        {"move swaps with first occupant", [] { return moved(QStringLiteral("A"), 3, QStringLiteral("A0 B3 C3")); }, "A3 B0 C3"},
        {"move onto own slot", [] { return moved(QStringLiteral("B"), 1, QStringLiteral("A0 B1")); }, "A0 B1"},
        {"move unknown", [] { return moved(QStringLiteral("Z"), 1, QStringLiteral("A0 B1")); }, "A0 B1"},
        {"move outside ring is kept", [] { return moved(QStringLiteral("A"), 40, QStringLiteral("A0 B1")); }, "A40 B1"},
        {"compact", [] { return compacted(QStringLiteral("A5 B2 C9")); }, "A1 B0 C2"},
        {"compact shared slot", [] { return compacted(QStringLiteral("A3 B1 C3 D0")); }, "A2 B1 C3 D0"},
        {"compact compact list", [] { return compacted(QStringLiteral("A0 B1 C2")); }, "A0 B1 C2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.apply(), c.expected) << c.rule;
    }
}

TEST(MenuItemSlots, InsertingSucceedsForElevenItemsAtEverySlot) {
    // Eleven items leave exactly one free slot, wherever it is.
    for (int64_t gap = 0; gap < ringLimit; ++gap) {
        std::vector<MenuItem> list;
        // The letter advances only when an item is added, so the eleven items are A to K whatever
        // the gap, and N stays unique.
        for (int64_t s = 0, letter = 0; s < ringLimit; ++s) {
            if (s != gap) {
                list.push_back(letterItem(QString(QChar(char16_t(u'A' + letter++))), s));
            }
        }
        // Starts one below the ring and ends one above it, so clamping is tested together with
        // shifting.
        for (int64_t wanted = -1; wanted <= ringLimit; ++wanted) {
            const auto result = MenuItem::itemsInserting(letterItem(QStringLiteral("N"), 0), list, wanted, ringLimit);
            ASSERT_TRUE(result) << "gap " << gap << " wanted " << wanted;
            std::vector<int64_t> orders;
            for (const MenuItem& item : *result) {
                orders.push_back(item.order);
            }
            // The result follows list order, with shifted items and N out of sequence, so the
            // orders are sorted before they are compared.
            std::sort(orders.begin(), orders.end());
            for (int64_t s = 0; s < ringLimit; ++s) {
                // Twelve sorted orders equal to 0 through 11 mean that no slot is shared, skipped
                // or outside the ring.
                EXPECT_EQ(orders[size_t(s)], s) << "gap " << gap << " wanted " << wanted;
            }
        }
    }
}

TEST(MenuItemSlots, SlotQueriesFollowTheWorkedExamples) {
    EXPECT_EQ(MenuItem::firstFreeSlot(items(QStringLiteral("A0 B1 C3")), ringLimit), 2);
    // A sits at 12, outside the ring, and so blocks nothing; B holds 0 and the answer is 1.
    EXPECT_EQ(MenuItem::firstFreeSlot(items(QStringLiteral("A12 B0")), ringLimit), 1);
    EXPECT_EQ(MenuItem::firstFreeSlot({}, ringLimit), 0);
    EXPECT_EQ(MenuItem::firstFreeSlot(items(twelve), ringLimit), std::nullopt);
    // A limit of zero leaves no slot to offer, even in an empty list.
    EXPECT_EQ(MenuItem::firstFreeSlot({}, 0), std::nullopt);

    const auto abc = items(QStringLiteral("A0 B1 C3"));
    // The paste slot is one past the selected item, whether or not that slot is taken. Without a
    // selection, or with an id that is not in the list, it is the first free slot. The result does
    // not go past 11: that is the answer both for an item already at 11 and for a full ring.
    EXPECT_EQ(MenuItem::pasteSlot(abc, letterID(QStringLiteral("B")), ringLimit), 2);
    EXPECT_EQ(MenuItem::pasteSlot(abc, letterID(QStringLiteral("C")), ringLimit), 4);
    EXPECT_EQ(MenuItem::pasteSlot(abc, std::nullopt, ringLimit), 2);
    EXPECT_EQ(MenuItem::pasteSlot(abc, letterID(QStringLiteral("Z")), ringLimit), 2);
    EXPECT_EQ(MenuItem::pasteSlot(items(QStringLiteral("A11")), letterID(QStringLiteral("A")), ringLimit), 11);
    EXPECT_EQ(MenuItem::pasteSlot(items(twelve), std::nullopt, ringLimit), 11);

    // Unlike a paste slot, the index counts list positions and may equal the size: after "c", the
    // last of three, it is 3, the same as for an unknown or absent id.
    const std::vector<QUuid> ids{letterID(QStringLiteral("a")), letterID(QStringLiteral("b")), letterID(QStringLiteral("c"))};
    EXPECT_EQ(MenuItem::pasteIndex(ids, letterID(QStringLiteral("b"))), 2u);
    EXPECT_EQ(MenuItem::pasteIndex(ids, letterID(QStringLiteral("c"))), 3u);
    EXPECT_EQ(MenuItem::pasteIndex(ids, letterID(QStringLiteral("z"))), 3u);
    EXPECT_EQ(MenuItem::pasteIndex(ids, std::nullopt), 3u);
}

TEST(MenuItemSlots, ReorderedIDsFollowTheWorkedExamples) {
    // Lower-case letters give ids different from the upper-case ones, because an id is derived
    // from the letter's exact text. These ids are compared directly and not printed as letters.
    const auto ids = [](const char* letters) {
        std::vector<QUuid> out;
        for (const char* c = letters; *c; ++c) {
            out.push_back(letterID(QString(QChar::fromLatin1(*c))));
        }
        return out;
    };
    const struct {
        char moving, onto;
        // The moved id takes the position its target had. Moving forwards it lands after the
        // target, so 'a' onto 'c' gives "bcad"; moving backwards it lands before, so 'd' onto 'b'
        // gives "adbc". A drop onto itself, or with either id unknown, changes nothing.
        const char* expected;
    } cases[] = {{'a', 'c', "bcad"}, {'d', 'b', "adbc"}, {'c', 'd', "abdc"},
                 {'b', 'a', "bacd"}, {'b', 'b', "abcd"}, {'b', 'z', "abcd"}, {'z', 'a', "abcd"}};
    for (const auto& c : cases) {
        EXPECT_EQ(MenuItem::reorderedIDs(ids("abcd"), letterID(QString(QChar::fromLatin1(c.moving))),
                                         letterID(QString(QChar::fromLatin1(c.onto)))),
                  ids(c.expected))
            << c.moving << " onto " << c.onto;
    }
}

TEST(MenuItemSlots, ExtremeStoredOrdersNeitherOverflowNorMove) {
    std::vector<MenuItem> extremes{letterItem(QStringLiteral("A"), maxOrder), letterItem(QStringLiteral("B"), minOrder), letterItem(QStringLiteral("C"), 0)};

    // One past the largest order cannot be represented, so the upper bound has to be applied
    // without computing that sum.
    EXPECT_EQ(MenuItem::pasteSlot(extremes, letterID(QStringLiteral("A")), ringLimit), 11);
    // There is no lower bound: the slot after the smallest order is simply one more, still far
    // below the ring.
    EXPECT_EQ(MenuItem::pasteSlot(extremes, letterID(QStringLiteral("B")), ringLimit), minOrder + 1);
    // The limit here is enormous, so the search must stop at the first gap. C holds 0 and the
    // answer is 1; a pass over the whole range would not finish.
    EXPECT_EQ(MenuItem::firstFreeSlot(extremes, maxOrder), 1);

    // Outside the ring they are never moved by an insertion.
    const auto withN = MenuItem::itemsInserting(letterItem(QStringLiteral("N"), 0), extremes, 0, ringLimit);
    ASSERT_TRUE(withN);
    // List positions are kept, so indexes 0 to 2 are still A, B and C. C alone was in the way at 0
    // and moves to 1.
    EXPECT_EQ((*withN)[0].order, maxOrder);
    EXPECT_EQ((*withN)[1].order, minOrder);
    EXPECT_EQ((*withN)[2].order, 1);

    // Nothing follows the largest order; the run below it closes up to it.
    EXPECT_EQ(notation(MenuItem::itemsRemoving(letterID(QStringLiteral("A")), extremes)), notation({extremes[1], extremes[2]}));
    // Removing D frees the slot just below the maximum, and A steps down into it. The run ends
    // there, and looking for a further neighbour must not add to the largest value.
    std::vector<MenuItem> top{letterItem(QStringLiteral("D"), maxOrder - 1), letterItem(QStringLiteral("A"), maxOrder)};
    const auto closed = MenuItem::itemsRemoving(letterID(QStringLiteral("D")), top);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].order, maxOrder - 1);
    // The same at the other end: D moves from one above the minimum to the minimum itself.
    std::vector<MenuItem> bottom{letterItem(QStringLiteral("B"), minOrder), letterItem(QStringLiteral("D"), minOrder + 1)};
    EXPECT_EQ(MenuItem::itemsRemoving(letterID(QStringLiteral("B")), bottom)[0].order, minOrder);

    // Compacting ranks by order: B is smallest, then C, then A. Sorting by the difference of two
    // orders would overflow with these values, so they have to be compared directly.
    EXPECT_EQ(notation(MenuItem::itemsCompacted(extremes)), "A2 B0 C1");
}
