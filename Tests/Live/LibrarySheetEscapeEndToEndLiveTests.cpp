#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace library_sheet_escape_e2e {

constexpr xcb_keycode_t escapeKey = 9, escapeReturnKey = 36, escapeEndKey = 115;
// The letters typed into the names.
using namespace test::macKeys;

QUuid escapeID(int n) { return QUuid(u"00000000-0000-0000-0053-%1"_s.arg(n, 12, 10, QLatin1Char('0'))); }

GlobalLibraryStore escapeStore() { return GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))); }

void escapeScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/library-escape-"_s + name + u".png"_s);
}

} // namespace library_sheet_escape_e2e

using namespace library_sheet_escape_e2e;

// In the real program, Escape in either library sheet keeps the sheet and what was typed in it: the
// letter typed after Escape lands in the same name, and Save stores the whole of it.
TEST(LibrarySheetEscapeEndToEnd, EscapeKeepsTheSheetAndItsTextAndSaveStoresIt) {
    const SavedAction action(escapeID(1), u"署名"_s, Action::text(u"sig"_s));
    const SavedTrigger trigger(escapeID(2), u"開く"_s, TriggerKind::mouse(2, 0), OperationMode::click);
    GlobalLibrary library;
    library.savedActions = {action};
    library.savedTriggers = {trigger};
    test::awaitTask(escapeStore().save(library));

    StartedProgram started;
    LiveInput input;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    QString output;
    const auto find = [&](const QString& lookup) -> std::optional<QRect> {
        const QMap<QString, QRect> found = started.bus.locate(u"Tessarune"_s, {lookup}, output);
        return found.isEmpty() ? std::nullopt : std::optional(found.first());
    };
    const auto stored = [] { return test::awaitTask(escapeStore().load()); };

    const auto pane = find(u"list item=ライブラリ 2"_s);
    ASSERT_TRUE(pane) << qPrintable(output);
    input.click(pane->center());

    struct Sheet {
        QString row;   // the entry's row, as a screen reader names it
        QString title; // the sheet it opens
        QString shot;  // the screenshot's name
        std::function<QString(const GlobalLibrary&)> name;
    };
    const std::vector<Sheet> sheets{
        {u"list item=署名、"_s + LibrarySummary::typeLabel(action.value()) + u"、"_s +
             LibrarySummary::valueText(action.value(), nullptr),
         u"dialog=アクションを編集"_s, u"action"_s,
         [](const GlobalLibrary& now) { return now.savedActions.front().name(); }},
        {u"list item=開く、マウス、"_s + trigger.kind().displayLabel(), u"dialog=開き方を編集"_s, u"trigger"_s,
         [](const GlobalLibrary& now) { return now.savedTriggers.front().name(); }},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(qPrintable(sheet.title));
        const QString before = sheet.name(stored());
        const auto row = find(sheet.row);
        ASSERT_TRUE(row) << qPrintable(output);
        input.click(row->center());
        input.chord({escapeReturnKey});
        ASSERT_TRUE(find(sheet.title)) << qPrintable(output);

        // The sheet opens with the keyboard in the name; End goes past its text.
        ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=名前"_s, {u"focused"_s}, output)) << qPrintable(output);
        input.chord({escapeEndKey});
        input.chord({key(macX)});
        input.chord({escapeKey});
        input.chord({key(macY)});
        // The name holds both letters: the Escape between them was taken and left the sheet open.
        ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=名前"_s, {u"text="_s + before + u"xy"_s}, output))
            << "Escape left the sheet open\n" << qPrintable(output);
        escapeScreen(sheet.shot + u"-after-escape"_s);
        ASSERT_TRUE(find(sheet.title)) << "Escape left the sheet open\n" << qPrintable(output);
        const auto save = find(u"push button=保存"_s);
        ASSERT_TRUE(save) << qPrintable(output);
        input.click(save->center());
        ASSERT_TRUE(waitUntil([&] { return sheet.name(stored()) == before + u"xy"_s; }))
            << qPrintable(sheet.name(stored())) << "\n" << qPrintable(started.log());
    }
}
