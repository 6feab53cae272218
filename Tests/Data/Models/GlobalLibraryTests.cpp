/*
 * Checks that a GlobalLibrary with its three lists survives JSON in both directions and compares
 * by list order. Valid text is read into a library and compared with a known value, while
 * malformed text goes through a table of expected error kinds and paths. The sample library
 * supplies filled lists, and one well-formed action text is reused to build larger documents
 * around it.
 */
#include "Data/Models/GlobalLibrary.hpp"

#include "Support/DecodeFailures.hpp"
#include "Support/JsonRoundTrip.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// The ids are random, so two calls give unequal libraries; a test has to call this once and
// compare against copies of that result. Each list holds two different entries, which is what lets
// the order test swap a pair and see a change.
GlobalLibrary sample() {
    GlobalLibrary library;
    library.savedTriggers = {
        SavedTrigger(QUuid::createUuid(), QStringLiteral("中ボタン"), TriggerKind::mouse(2, 0),
                     OperationMode::click),
        SavedTrigger(QUuid::createUuid(), QStringLiteral("Space"),
                     TriggerKind::hotkey(KeyCombo(49, 0x120000)), OperationMode::toggle),
    };
    // Between them the two actions cover both optional parts: "Save" has a group and is given no
    // icon, "Lock" has an icon and no group.
    library.savedActions = {
        SavedAction(QUuid::createUuid(), QStringLiteral("Save"), Action::keystroke(KeyCombo::cmdS),
                    QStringLiteral("編集")),
        SavedAction(QUuid::createUuid(), QStringLiteral("Lock"), Action::openRing(), std::nullopt,
                    LurelIcon::sfSymbol(QStringLiteral("lock"))),
    };
    // "Unused" names a group no saved action is filed under; it is kept as it is.
    library.actionGroupOrder = {QStringLiteral("編集"), QStringLiteral("Unused")};
    return library;
}

constexpr const char* goodAction =
    R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"a","value":{"openRing":null}})";

} // namespace

TEST(GlobalLibrary, EmptyFormsAndMissingKeys) {
    EXPECT_EQ(test::readJson<GlobalLibrary>("{}"), GlobalLibrary::empty);
    EXPECT_EQ(test::readJson<GlobalLibrary>(
                  R"({"savedTriggers":null,"savedActions":null,"actionGroupOrder":null,"other":5})"),
              GlobalLibrary::empty);
    // Empty lists are still written as empty arrays, so the stored form has all three keys even
    // when there is nothing to store.
    EXPECT_EQ(GlobalLibrary::empty.toJson(),
              JsonValue::parse(R"({"savedTriggers":[],"savedActions":[],"actionGroupOrder":[]})"));

    const GlobalLibrary onlyActions = test::readJson<GlobalLibrary>(
        QStringLiteral(R"({"savedActions":[%1]})").arg(QLatin1String(goodAction)).toUtf8());
    EXPECT_TRUE(onlyActions.savedTriggers.empty());
    EXPECT_TRUE(onlyActions.actionGroupOrder.empty());
    // An ASSERT, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(onlyActions.savedActions.size(), 1u);
    EXPECT_EQ(onlyActions.savedActions[0].name(), QStringLiteral("a"));
}

TEST(GlobalLibrary, RoundTripKeepsEveryListInOrder) {
    const GlobalLibrary library = sample();
    const GlobalLibrary read = test::roundTrip(library);
    EXPECT_EQ(read, library);
    EXPECT_EQ(qHash(read), qHash(library));
}

TEST(GlobalLibrary, OneBadElementFailsTheWholeLibrary) {
    const std::string good(goodAction);
    // The faulty action has two good ones before it, hence index 2 in the expected path. The good
    // one after it shows that later valid elements do not rescue the list.
    const std::string actions = R"({"savedActions":[)" + good + "," + good +
                                R"(,{"name":"no id","value":{"openRing":null}},)" + good + "]}";
    // The first row borrows its text from the local string through c_str(), so that string must
    // stay alive and unchanged until this call returns.
    test::expectDecodeFailures(
        {
            {actions.c_str(), DecodeError::Kind::keyNotFound, "savedActions[2].id"},
            {R"({"savedTriggers":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"t","kind":{"type":"pen"}}]})",
             DecodeError::Kind::dataCorrupted, "savedTriggers[0].kind.type"},
            {R"({"actionGroupOrder":["a",2]})", DecodeError::Kind::typeMismatch, "actionGroupOrder[1]"},
            {R"({"actionGroupOrder":"a"})", DecodeError::Kind::typeMismatch, "actionGroupOrder"},
            {R"({"savedTriggers":{}})", DecodeError::Kind::typeMismatch, "savedTriggers"},
            {R"([])", DecodeError::Kind::typeMismatch, ""},
        },
        [](const JsonReader& r) { GlobalLibrary::fromJson(r); });
}

TEST(GlobalLibrary, OrderMattersForEquality) {
    const GlobalLibrary library = sample();
    // Only one list differs per pass, so a comparison that ignored the order of a single list
    // would fail under its own number; default stands for list 2.
    for (int list = 0; list < 3; ++list) {
        GlobalLibrary swapped = library;
        switch (list) {
        case 0:
            std::swap(swapped.savedTriggers[0], swapped.savedTriggers[1]);
            break;
        case 1:
            std::swap(swapped.savedActions[0], swapped.savedActions[1]);
            break;
        default:
            std::swap(swapped.actionGroupOrder[0], swapped.actionGroupOrder[1]);
        }
        EXPECT_NE(swapped, library) << "list " << list;
    }
}
