/*
 * Checks how MenuItem is read from JSON, written back, titled, compared and put into slot order.
 * Successful reads go through itemJson, which wraps the members under test in an otherwise
 * complete object, and readItem, which parses that text and passes it to MenuItem::fromJson.
 * Failing reads hand raw JSON to expectDecodeFailures together with the expected error kind and
 * the path of the bad member. The equality and ordering tests skip JSON and build their items with
 * shared helpers such as letterItem and items.
 */
#include "Data/Models/MenuItem.hpp"

#include "ItemNotation.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tessarune;
using namespace tessarune::test;

namespace {

constexpr const char* itemID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// The parsed document and the reader are temporaries that last until the end of the return
// expression, so the returned item must not depend on either of them.
MenuItem readItem(const std::string& json) {
    return MenuItem::fromJson(JsonReader(parseJson(QByteArray::fromStdString(json))));
}

// An item object with the given extra members after the required ones.
std::string itemJson(const std::string& extra, const std::string& order = "3") {
    // The order is spliced in as raw text, which lets a caller pass 1.5 or a quoted "1" to provoke
    // an error. The comma goes in only when there are extra members, because a trailing comma
    // would make the JSON invalid.
    return R"({"id":")" + std::string(itemID) + R"(","title":"Copy","action":{"text":{"_0":"hi"}},"order":)" + order +
           (extra.empty() ? "" : "," + extra) + "}";
}

} // namespace

// The number shown is the order plus one, so order 2 gives "Desktop 3" and order -1 gives "0". A #
// counts as a placeholder only when n or N follows it directly: in "##n" the first # stays and the
// second pair is replaced, giving "#5" for order 4.
TEST(MenuItem, TitlePlaceholdersResolveToTheTrueSlotNumber) {
    const struct {
        const char* title;
        int64_t order;
        const char* shown;
    } cases[] = {
        {"Desktop #n", 2, "Desktop 3"},
        {"#N of 12", 0, "1 of 12"},
        {"##n", 4, "#5"},
        {"#n#N", 9, "1010"},
        {"#x", 5, "#x"},
        {"Next", 3, "Next"},
        {"#", 7, "#"},
        {"#n", -3, "-2"},
        {"#n", -1, "0"},
        {"#n and #n", 14, "15 and 15"},
        // The slot after the largest order is formatted exactly, not wrapped.
        {"Slot #n", std::numeric_limits<int64_t>::max(), "Slot 9223372036854775808"},
        {"Slot #N", std::numeric_limits<int64_t>::min(), "Slot -9223372036854775807"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuItem::resolvedTitle(QString::fromUtf8(c.title), c.order).toStdString(), c.shown)
            << c.title << " @ " << c.order;
    }
    // displayTitle takes the number from the item's own order, here 4, so the changed title reads
    // "Desktop 5". A title without a placeholder comes back as it is.
    EXPECT_EQ(letterItem(QStringLiteral("A"), 4).displayTitle(), QStringLiteral("Item A"));
    MenuItem numbered = letterItem(QStringLiteral("A"), 4);
    numbered.title = QStringLiteral("Desktop #n");
    EXPECT_EQ(numbered.displayTitle(), QStringLiteral("Desktop 5"));
}

TEST(MenuItem, ReadsCurrentAndOlderForms) {
    // The unknown member "extra" must be ignored, and the selection key must keep its surrounding
    // spaces instead of being trimmed.
    const MenuItem current = readItem(itemJson(
        R"("icon":{"type":"emoji","value":"🍣"},"selectionKey":" Q ","labelDisplay":"textOnly","extra":1)"));
    EXPECT_EQ(current.id(), QUuid::fromString(QLatin1String(itemID)));
    EXPECT_EQ(current.title, QStringLiteral("Copy"));
    EXPECT_EQ(current.icon, LurelIcon::emoji(QString::fromUtf8("🍣")));
    EXPECT_EQ(current.action, Action::text(QStringLiteral("hi")));
    EXPECT_EQ(current.order, 3);
    EXPECT_EQ(current.selectionKey, QStringLiteral(" Q "));
    EXPECT_EQ(current.labelDisplay, MenuItem::LabelDisplay::textOnly);

    // iconName is looked at only when icon is missing or null. That is why the number 5 does no
    // harm beside a valid icon, while a number in iconName on its own is a type mismatch in the
    // failure test below.
    const struct {
        const char* name;
        std::string extra;
        LurelIcon icon;
    } iconCases[] = {
        {"older iconName", R"("iconName":"star.fill")", LurelIcon::sfSymbol(QStringLiteral("star.fill"))},
        {"icon wins over iconName", R"("icon":{"type":"svg","value":"a.svg"},"iconName":5)",
         LurelIcon::svg(QStringLiteral("a.svg"))},
        {"null icon falls to iconName", R"("icon":null,"iconName":"gear")", LurelIcon::sfSymbol(QStringLiteral("gear"))},
        {"neither", "", LurelIcon::sfSymbol(QString())},
        {"null iconName", R"("iconName":null)", LurelIcon::sfSymbol(QString())},
    };
    for (const auto& c : iconCases) {
        EXPECT_EQ(readItem(itemJson(c.extra)).icon, c.icon) << c.name;
    }

    // An unknown text, a wrong type and null all leave labelDisplay unset instead of failing the
    // item. The selection key placed after it shows that the remaining members are still read.
    for (const std::string lenient : {R"("labelDisplay":"IconOnly")", R"("labelDisplay":2)", R"("labelDisplay":null)",
                                      R"("labelDisplay":{"x":1})"}) {
        const MenuItem item = readItem(itemJson(lenient + R"(,"selectionKey":"k")"));
        EXPECT_EQ(item.labelDisplay, std::nullopt) << lenient;
        EXPECT_EQ(item.selectionKey, QStringLiteral("k")) << lenient;
    }
}

TEST(MenuItem, RejectsUnreadableItemsWithKindAndPath) {
    using Kind = DecodeError::Kind;
    // The head stops before the closing brace, so each case that uses it adds its own remaining
    // members and closes the object.
    const std::string head = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"t")";
    // A missing key, a null, a wrong JSON type and a well-typed but unacceptable value each have
    // their own error kind. The path is empty when the root itself is wrong and dotted for nested
    // members, as in icon.type. An id in braces is refused even though QUuid can parse that form,
    // and 9223372036854775808 is one more than int64_t can hold.
    const std::vector<OwnedFailure> cases = {
        {R"(["x"])", Kind::typeMismatch, ""},
        {R"({"title":"t","action":{"openRing":null},"order":0})", Kind::keyNotFound, "id"},
        {R"({"id":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}","title":"t","action":{"openRing":null},"order":0})",
         Kind::dataCorrupted, "id"},
        {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":null,"action":{"openRing":null},"order":0})",
         Kind::valueNotFound, "title"},
        {head + R"(,"order":0})", Kind::keyNotFound, "action"},
        {head + R"(,"action":5,"order":0})", Kind::typeMismatch, "action"},
        {head + R"(,"action":{"openRing":null}})", Kind::keyNotFound, "order"},
        {itemJson("", "1.5"), Kind::dataCorrupted, "order"},
        {itemJson("", "9223372036854775808"), Kind::dataCorrupted, "order"},
        {itemJson("", "\"1\""), Kind::typeMismatch, "order"},
        {itemJson(R"("selectionKey":1)"), Kind::typeMismatch, "selectionKey"},
        {itemJson(R"("icon":{"type":"Emoji","value":"x"})"), Kind::dataCorrupted, "icon.type"},
        {itemJson(R"("icon":{"type":"emoji"})"), Kind::keyNotFound, "icon.value"},
        {itemJson(R"("iconName":7)"), Kind::typeMismatch, "iconName"},
    };
    // Some of the texts are concatenated at run time, so the cases sit in a local vector that
    // lasts for the whole call.
    expectDecodeFailures(borrowed(cases), [](const JsonReader& r) { MenuItem::fromJson(r); });
}

TEST(MenuItem, WritesTheCurrentFormOnly) {
    // An item read from iconName is written with an icon object of type sfSymbol, and iconName
    // does not reappear. The unset selection key and label display are left out instead of being
    // written as null.
    const MenuItem older = readItem(itemJson(R"("iconName":"star")", "-1"));
    const JsonValue written = older.toJson();
    EXPECT_EQ(written, JsonValue::parse(R"({"id":")" + std::string(itemID) +
                                        R"(","title":"Copy","icon":{"type":"sfSymbol","value":"star"},)"
                                        R"("action":{"text":{"_0":"hi"}},"order":-1})"));

    // The two extremes would not both survive a detour through double, which holds consecutive
    // integers exactly only up to 2^53.
    for (const int64_t order : {int64_t(15), std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
        const MenuItem full(QUuid::createUuid(), QStringLiteral("#n"), LurelIcon::image(QStringLiteral("p.png")),
                            Action::text(QStringLiteral("x")), order, QStringLiteral("é"),
                            MenuItem::LabelDisplay::iconAndText);
        const MenuItem back = MenuItem::fromJson(JsonReader(parseJson(encodeJson(full.toJson()))));
        EXPECT_EQ(back, full) << order;
        EXPECT_EQ(back.order, order);
    }
}

TEST(MenuItem, EqualityComparesEveryFieldAndTextsCanonically) {
    // An e followed by U+0301 and the single character U+00E9 are canonically equivalent, so the
    // two items must be equal. Their hashes must then agree too, or a hash container would treat
    // them as different keys.
    const MenuItem base = letterItem(QStringLiteral("A"), 2, QString::fromUtf8("e\u0301"));
    MenuItem composed = base;
    composed.selectionKey = QString::fromUtf8("\u00e9");
    EXPECT_EQ(base, composed);
    EXPECT_EQ(qHash(base), qHash(composed));

    // Each copy below changes one field, so an inequality that fails points at a field the
    // comparison leaves out.
    MenuItem retitled = base;
    retitled.title = QStringLiteral("Other");
    MenuItem reslotted = base;
    reslotted.order = 3;
    MenuItem keyless = base;
    keyless.selectionKey.reset();
    MenuItem emptyKey = base;
    emptyKey.selectionKey = QString();
    MenuItem labelled = base;
    labelled.labelDisplay = MenuItem::LabelDisplay::iconOnly;
    MenuItem otherIcon = base;
    otherIcon.icon = LurelIcon::emoji(QStringLiteral("star"));
    for (const MenuItem& changed : {retitled, reslotted, keyless, emptyKey, labelled, otherIcon}) {
        EXPECT_NE(base, changed);
    }
    // An absent key and a present but empty one are different states and must not compare equal.
    EXPECT_NE(keyless, emptyKey);
    EXPECT_NE(letterItem(QStringLiteral("A"), 2), letterItem(QStringLiteral("B"), 2));
}

// Items sort by ascending order, and ties keep their input sequence: with B1 before E1 and A3
// before C3 in the input, the result is D-2 B1 E1 A3 C3. Input that is already sorted comes back
// unchanged, and so does an empty list.
TEST(MenuItem, SlotOrderIsStable) {
    EXPECT_EQ(notation(MenuItem::slotOrdered(items(QStringLiteral("A3 B1 C3 D-2 E1")))), "D-2 B1 E1 A3 C3");
    EXPECT_EQ(notation(MenuItem::slotOrdered(items(QStringLiteral("A-1 B1 C1 D4")))), "A-1 B1 C1 D4");
    EXPECT_TRUE(MenuItem::slotOrdered({}).empty());
}
