#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Support/TestArtifacts.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace library_group_chips_e2e {

constexpr xcb_keycode_t chipsReturn = 36, chipsDown = 116;
// The wheel turned one notch towards the user.
constexpr xcb_button_t wheelDown = 5;

void turnWheelDown(OtherClient& client, int notches) {
    for (int n = 0; n < notches; ++n) {
        xcb_test_fake_input(client.xcb(), XCB_BUTTON_PRESS, wheelDown, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(client.xcb(), XCB_BUTTON_RELEASE, wheelDown, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    client.sync();
}

QUuid chipsID(int n) { return QUuid(u"00000000-0000-0000-0003-%1"_s.arg(n, 12, 10, QLatin1Char('0'))); }

QString groupName(int n) { return u"作業グループ %1"_s.arg(n, 2, 10, QLatin1Char('0')); }

GlobalLibraryStore chipsStore() { return GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))); }

} // namespace library_group_chips_e2e

using namespace library_group_chips_e2e;

// Twelve groups in the real program: the saved-action sheet's chip row is wider than the sheet, the
// wheel brings the last chip into view, and a click on it is what the library file then holds.
TEST(LibraryGroupChipsEndToEnd, TheWheelBringsTheLastGroupChipIntoViewAndItsClickIsSaved) {
    StartedProgram started;
    GlobalLibrary library;
    for (int n = 1; n <= 12; ++n) {
        library.savedActions.push_back(SavedAction(chipsID(n), u"文例 %1"_s.arg(n), Action::text(u"text %1"_s.arg(n)), groupName(n)));
    }
    test::awaitTask(chipsStore().save(library));
    LiveInput input;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));

    QString output;
    const auto find = [&](const QString& lookup) -> std::optional<QRect> {
        const QMap<QString, QRect> found = started.bus.locate(u"Tessarune"_s, {lookup}, output);
        return found.isEmpty() ? std::nullopt : std::optional(found.first());
    };
    const auto pane = find(u"list item=ライブラリ 12"_s);
    ASSERT_TRUE(pane) << qPrintable(output);
    input.click(pane->center());
    const auto header = find(u"list item=グループ %1、1件"_s.arg(groupName(1)));
    ASSERT_TRUE(header) << qPrintable(output);
    input.click(header->center());
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"list=保存したアクション*"_s, {u"focused"_s}, output))
        << qPrintable(output);
    input.chord({chipsDown});
    input.chord({chipsReturn});
    const auto sheet = find(u"dialog=アクションを編集"_s);
    ASSERT_TRUE(sheet) << qPrintable(output);

    const QString firstChipName = u"push button="_s + groupName(1), lastChip = u"push button="_s + groupName(12);
    auto last = find(lastChip);
    ASSERT_TRUE(last) << qPrintable(output);
    ASSERT_GT(last->right(), sheet->right()) << "twelve chips are wider than the sheet";
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/library-chips-e2e-before.png"_s);

    // The wheel goes to the widget under the pointer: rest it on the first chip where the program
    // has it now, not where it was while the sheet was still being placed.
    ASSERT_TRUE(waitUntil([&] {
        const auto chip = find(firstChipName);
        if (!chip) {
            return false;
        }
        input.warpPointer(chip->center());
        const auto again = find(firstChipName);
        return again && again->contains(QCursor::pos());
    })) << qPrintable(output);

    // Each look-up through the accessibility bus takes about a second under load, so the wheel turns
    // as many notches as the row still needs by the step it has shown, not one per look-up.
    int notches = 1;
    ASSERT_TRUE(waitUntil([&] {
        turnWheelDown(input.client(), notches);
        const int before = last->right();
        const auto now = find(lastChip);
        if (!now) {
            notches = 1;
            return false;
        }
        last = now;
        const int overhang = last->right() - sheet->right();
        if (overhang <= 0) {
            return true;
        }
        const int perNotch = (before - last->right()) / notches;
        notches = perNotch > 0 ? std::clamp((overhang + perNotch - 1) / perNotch, 1, 20) : 1;
        return false;
    })) << qPrintable(output);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/library-chips-e2e-scrolled.png"_s);

    input.click(last->center());
    const auto save = find(u"push button=保存"_s);
    ASSERT_TRUE(save) << qPrintable(output);
    input.click(save->center());
    ASSERT_TRUE(waitUntil([&] {
        const GlobalLibrary stored = storedLibrary();
        return !stored.savedActions.empty() && stored.savedActions[0].group() == groupName(12);
    })) << qPrintable(started.log());
}
