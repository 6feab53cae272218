#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/LongListMenu.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"

#include <gtest/gtest.h>

#include <iostream>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace long_list_reader_e2e {

// The global profile's one menu is a list of 10,000 items, so that Settings opens on it.
void writeLongListStore() {
    MenuStore store(MenusController::makeLiveContainer());
    const QUuid profileID = QUuid::createUuid();
    Menu menu = longListMenu(profileID);
    const QUuid listID = menu.id();
    test::awaitTask(store.addProfilesAndMenus(
        {Profile(profileID, u"グローバル"_s, std::nullopt, std::nullopt, {listID}, listID)}, {std::move(menu)}));
}

// A screen reader listing an application's controls: it walks the tree, but not into a container
// that manages its descendants; of those it asks the table for its size and its selected rows.
// Walks again until a managed list of the wanted size is showing (and, when named, the wanted row selected
// and focused), or the read ceiling has passed. Prints the last walk. Arguments: application name, rows, row name.
constexpr const char* managedWalkScript = R"PY(
app_name, wanted_rows = sys.argv[1], int(sys.argv[2])
wanted_row = sys.argv[3] if len(sys.argv) > 3 else ""

def describe(lists):
    described = []
    for node in lists:
        try:
            table = node.queryTable()
            selected = []
            for row in table.getSelectedRows():
                cell = table.getAccessibleAt(row, 0)
                selected.append((row, cell.name, cell.getState().contains(pyatspi.STATE_FOCUSED), cell))
            described.append((node, table.nRows, selected))
        except Exception:
            pass
    return described

def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False

deadline = time.time() + max(25, READ_CEILING_S)
while True:
    started = time.time()
    lists = []
    controls = elements(app_name, lists)
    described = describe(lists)
    took = time.time() - started
    # The ring's hidden panel prepares its list too; a reader skips what is not showing.
    target = next((d for d in described if d[1] == wanted_rows and showing(d[0])), None)
    done = target is not None and (not wanted_row or any(name == wanted_row and focused for (_, name, focused, _) in target[2]))
    if done or time.time() >= deadline:
        break
    time.sleep(0.2)
print("WALKED %d controls in %.1f s" % (len(controls), took))
for (node, rows, selected) in described:
    print("LIST [%s] %s rows=%d" % (node.getRoleName(), node.name, rows))
    for (row, name, focused, _) in selected:
        print("SELECTED %d %s focused=%s" % (row, name, focused))
if target is not None and target[1] > 2:
    x, y, w, h = target[0].queryTable().getAccessibleAt(2, 0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print("ROW2\t%d\t%d\t%d\t%d" % (x, y, w, h))
sys.exit(0 if done else 2)
)PY";

} // namespace long_list_reader_e2e

// Settings showing a list of 10,000 items: a reader lists the window's controls without walking every
// row (the list manages them), reaches a row by the keys, and finds it selected and focused by name.
TEST(LongListReaderEndToEnd, AReaderListsSettingsOverTenThousandRowsAndFindsTheRowTheKeysChose) {
    long_list_reader_e2e::writeLongListStore();
    StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    LiveInput input;
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));

    const QString rows = QString::number(longListItems);
    QString output;
    ASSERT_EQ(started.bus.run(long_list_reader_e2e::managedWalkScript, {u"Tessarune"_s, rows}, output), 0)
        << "the walk finds the list before its deadline\n" << qPrintable(output);
    EXPECT_TRUE(output.contains(u"LIST [list] "_s)) << qPrintable(output);
    QRect second;
    for (const QString& line : output.split(u'\n')) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() == 5 && parts[0] == u"ROW2"_s) {
            second = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
        }
    }
    ASSERT_FALSE(second.isEmpty()) << qPrintable(output);

    // A click on the third row gives the column the keys; Down moves the selection to the fourth.
    input.click(second.center());
    const xcb_keycode_t down = KeyCodeMap::xKeycode(macDown).value_or(116);
    input.chord({down});
    ASSERT_EQ(started.bus.run(long_list_reader_e2e::managedWalkScript, {u"Tessarune"_s, rows, u"項目 3"_s}, output), 0)
        << "the row the keys chose is selected and focused\n" << qPrintable(output);
    EXPECT_TRUE(output.contains(u"SELECTED 3 項目 3 focused=True"_s)) << qPrintable(output);
    EXPECT_TRUE(started.running()) << qPrintable(started.log());
    std::cout << qPrintable(output) << std::endl;
}
