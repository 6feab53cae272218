#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UserDefaults.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace library_reader_e2e {

constexpr xcb_keycode_t readerXDelete = 119;

QUuid readerLibraryID(int n) { return QUuid(u"00000000-0000-0000-0000-%1"_s.arg(n, 12, 10, QLatin1Char('0'))); }

GlobalLibraryStore readerLibraryStore() {
    return GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName)));
}

// What a reader does to the first element of `role` whose name starts with `prefix`: runs its first
// action, or ("focused") waits until it has the focus. Exits 2 when it does not come in 60 s.
// Arguments: application name, role, name prefix, verb.
constexpr const char* readerRowScript = R"PY(
app_name, want_role, prefix, verb = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

def target(found):
    for (node, name, role, _) in found:
        try:
            if role != want_role or not name.startswith(prefix):
                continue
            if verb == "focused" and not node.getState().contains(pyatspi.STATE_FOCUSED):
                continue
            if verb == "press":
                node.queryAction()
            return node
        except Exception:
            pass
    return None

def step():
    found = poll(app_name, lambda f: target(f) is not None)
    node = target(found)
    if node is not None and verb == "press":
        node.queryAction().doAction(0)
    return found, node, node.name if node is not None else ""

found, node, name = again(step)
if node is None:
    for (_, name, role, depth) in found:
        print("  " * depth + "[%s] %s" % (role, name))
    print("MISSING %s=%s" % (want_role, prefix))
    sys.exit(2)
print("DONE %s %s" % (verb, name))
)PY";

} // namespace library_reader_e2e

using namespace library_reader_e2e;

// Settings opened by a second launch over a library file: a click on a group's header gives the list
// the focus; a reader's action on an entry then selects it as a click would, so Delete removes that
// entry, not the header.
TEST(LibraryReaderEndToEnd, TheReadersActionOnAnEntrySelectsItForTheKeys) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true)); // no first-run window
    GlobalLibrary library;
    library.savedActions = {SavedAction(readerLibraryID(1), u"署名"_s, Action::text(u"sig"_s), u"仕事"_s),
                            SavedAction(readerLibraryID(2), u"挨拶"_s, Action::text(u"hello"_s), u"仕事"_s),
                            SavedAction(readerLibraryID(3), u"住所"_s, Action::text(u"address"_s))};
    test::awaitTask(readerLibraryStore().save(library));
    AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());

    QString output;
    ASSERT_EQ(bus.run(readerRowScript, {u"Tessarune"_s, u"list item"_s, u"ライブラリ"_s, u"press"_s}, output), 0)
        << qPrintable(output);
    const QMap<QString, QRect> header = bus.locate(u"Tessarune"_s, {u"list item=グループ 仕事、2件"_s}, output);
    ASSERT_FALSE(header.isEmpty()) << qPrintable(output);
    LiveInput input;
    input.click(header.first().center());
    ASSERT_EQ(bus.run(readerRowScript, {u"Tessarune"_s, u"list"_s, u"保存したアクション"_s, u"focused"_s}, output), 0)
        << qPrintable(output);

    ASSERT_EQ(bus.run(readerRowScript, {u"Tessarune"_s, u"list item"_s, u"挨拶"_s, u"press"_s}, output), 0)
        << qPrintable(output);
    input.chord({readerXDelete});
    const auto stored = [] { return test::awaitTask(readerLibraryStore().load()).savedActions; };
    EXPECT_TRUE(waitUntil([&] { return stored().size() == 2; })) << qPrintable(program.log());
    for (const SavedAction& action : stored()) {
        EXPECT_NE(action.id(), readerLibraryID(2)) << "the entry the reader acted on is the one deleted";
    }
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}
