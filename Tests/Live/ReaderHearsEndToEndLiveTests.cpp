#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>


using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace reader_hears_e2e {

using namespace test::macKeys;

// Prints every change event of the application as a reader takes it: the value the event carries
// (a name, a description, a checked state), with the element's role and its name when read afresh.
// Argument: application name.
constexpr const char* changeListenerScript = R"PY(
from gi.repository import GLib
app_name = sys.argv[1]

def carried(event):
    data = event.any_data
    if isinstance(data, str):
        return data
    try:
        return "<%s>" % data.name
    except Exception:
        return repr(data)

def on_event(event):
    source = event.source
    try:
        if source.getApplication().name != app_name:
            return
        role, name, description = source.getRoleName(), source.name, source.description
        checked = source.getState().contains(pyatspi.STATE_CHECKED)
    except Exception:
        return
    kind = event.type.split(":")[-1]
    print("CHANGE %s [%s] %s | %s | %d | desc=%s checked=%s" % (kind, role, name, carried(event), event.detail1, description, checked))
    sys.stdout.flush()

for kind in ("object:property-change:accessible-name", "object:property-change:accessible-description",
             "object:state-changed:checked"):
    pyatspi.Registry.registerEventListener(on_event, kind)
stop_with_the_test()
GLib.timeout_add(300, lambda: (print("READY"), sys.stdout.flush(), False)[2])
pyatspi.Registry.start()
)PY";

// Waits until a list item of the application takes the focus (a popup's rows are reached no other
// way: the application lists no popup among its windows), then prints each row of its list as
// "ROW name|states|description" and ends. Argument: application name.
constexpr const char* focusedListRowsScript = R"PY(
from gi.repository import GLib
app_name = sys.argv[1]

def on_focus(event):
    if event.detail1 != 1:
        return
    source = event.source
    try:
        if source.getApplication().name != app_name or source.getRoleName() != "list item":
            return
        rows = source.parent
        for i in range(rows.childCount):
            row = rows.getChildAtIndex(i)
            states = ",".join(s.value_nick for s in row.getState().getStates())
            print("ROW %s|%s|%s" % (row.name, states, row.description))
    except Exception as error:
        print("GONE %s" % error)
        return
    sys.stdout.flush()
    pyatspi.Registry.stop()

pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
stop_with_the_test()
GLib.timeout_add(300, lambda: (print("READY"), sys.stdout.flush(), False)[2])
pyatspi.Registry.start()
)PY";

// A client of the scripts above, run against the program's accessibility bus beside the test.
class ReaderProcess {
public:
    ReaderProcess(const AccessibilityBus& bus, const char* script) {
        QFile file(m_dir.filePath(u"reader.py"_s));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(atSpiClientPrelude) + script);
            file.close();
        }
        m_process.setProcessEnvironment(bus.clientEnvironment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(u"/usr/bin/python3"_s, {file.fileName(), u"Tessarune"_s});
    }
    ~ReaderProcess() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    QString output() {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool ready() {
        return waitUntil([&] { return output().contains(u"READY"_s) || m_process.state() == QProcess::NotRunning; }, 30000) &&
               output().contains(u"READY"_s);
    }
    bool finished() {
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; });
        output();
        return m_process.state() == QProcess::NotRunning;
    }
    // What follows `prefix` on each line that starts with it.
    QStringList lines(const QString& prefix) {
        QStringList found;
        for (const QString& line : output().split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(prefix)) {
                found.append(line.mid(prefix.size()));
            }
        }
        return found;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
};

QUuid readerEntryID(int n) { return QUuid(u"00000000-0000-0000-0086-%1"_s.arg(n, 12, 10, QLatin1Char('0'))); }

void saveScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/reader-hears-"_s + name + u".png"_s);
}

// The real program on fresh folders, with readers listening to its focus and to its change events.
class ReaderHears : public ::testing::Test {
protected:
    void startProgram() {
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        heard.emplace(started.bus);
        changes.emplace(started.bus, changeListenerScript);
        ASSERT_TRUE(heard->ready()) << qPrintable(heard->output());
        ASSERT_TRUE(changes->ready()) << qPrintable(changes->output());
    }
    void openSettings() {
        ASSERT_NO_FATAL_FAILURE(
            started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
    }
    bool does(const QString& element, const QString& verb, const QString& value = {}) {
        return started.bus.run(atSpiReaderDoesScript, {u"Tessarune"_s, element, verb, value}, output) == 0;
    }
    // The states and the description a reader reads of `element`, as "states|description".
    QString read(const QString& element) {
        return does(element, u"read"_s) ? output.section(u"READ "_s, 1).section(u'\n', 0, 0) : QString();
    }
    // Waits until a change event a reader took matches `pattern`.
    bool changeHeard(const QString& pattern) {
        const QRegularExpression wanted(pattern);
        return waitUntil([&] { return !changes->lines(u"CHANGE "_s).filter(wanted).isEmpty(); });
    }
    QString trail() { return changes->output() + u"\n"_s + heard->output(); }

    StartedProgram started;
    std::optional<FocusListener> heard;
    std::optional<ReaderProcess> changes;
    LiveInput input;
    QString output;
};


// The ring opened, then its submenu by its key: the count a reader reads with each menu's name is that
// menu's, however the reader kept the one before.
TEST_F(ReaderHears, TheRingsMenuNameComesWithItsOwnCount) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    tapRingHotkey(input.client());
    ASSERT_TRUE(waitUntil([&] { return ringWindowShown(input.client().xcb(), input.client().root()); }));
    ASSERT_TRUE(changeHeard(u"^accessible-name \\[popup menu\\] Main Menu "_s)) << qPrintable(trail());
    input.client().tap({key(macOne)}); // アプリ: the Apps submenu
    ASSERT_TRUE(changeHeard(u"^accessible-name \\[popup menu\\] Apps "_s)) << qPrintable(trail());
    saveScreen(u"submenu"_s);
    input.chord({key(macEscape)});
    input.chord({key(macEscape)});
    for (const QString& line : changes->lines(u"CHANGE "_s).filter(QRegularExpression(u"^accessible-name \\[popup menu\\] "_s))) {
        const bool apps = line.contains(u"] Apps "_s);
        EXPECT_TRUE(line.endsWith(apps ? u"desc=3 項目 checked=False"_s : u"desc=6 項目 checked=False"_s)) << qPrintable(line);
    }
}

// Settings over a library of three saved actions: the rows are heard with the names the item list
// gives the same values; the kinds that cannot run here are heard disabled with their reason; an
// item's row tells its new description once its kind is another; a save to the library from the
// inspector is heard once.
TEST_F(ReaderHears, LibraryRowsKindsItemRowsAndTheInspectorsSave) {
    writeDesktopEntry(u"reader-editor"_s, "Reader Editor");
    GlobalLibrary library;
    library.savedActions = {SavedAction(readerEntryID(1), u"窓"_s, Action::windowManagement(WindowOp::rightHalf)),
                            SavedAction(readerEntryID(2), u"鍵"_s, Action::systemAction(SystemOp::lockScreen)),
                            SavedAction(readerEntryID(3), u"編集"_s, Action::appLaunch(u"reader-editor"_s))};
    test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).save(library));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openSettings());

    ASSERT_TRUE(does(u"list item=ライブラリ 3"_s, u"press"_s)) << qPrintable(output);
    for (const QString& row : {u"list item=窓、ウィンドウ操作、右半分"_s, u"list item=鍵、システム操作、画面ロック"_s,
                               u"list item=編集、アプリ起動、Reader Editor"_s}) {
        EXPECT_TRUE(does(row, u"find"_s)) << qPrintable(output);
    }
    saveScreen(u"library"_s);

    // The item's kind drop-down opened by the reader: the kinds that cannot run here.
    ASSERT_TRUE(does(u"list item=グローバル 2"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(does(u"push button=コピー"_s, u"press"_s)) << qPrintable(output);
    ReaderProcess rows(started.bus, focusedListRowsScript);
    ASSERT_TRUE(rows.ready()) << qPrintable(rows.output());
    ASSERT_TRUE(does(u"combo box=実行内容"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(rows.finished()) << qPrintable(rows.output());
    QMap<QString, QStringList> kinds; // name: states, description
    for (const QString& row : rows.lines(u"ROW "_s)) {
        kinds.insert(row.section(u'|', 0, 0), {row.section(u'|', 1, 1), row.section(u'|', 2)});
    }
    for (const QString& kind : {u"ショートカット実行"_s, u"ショートカットフォルダ"_s}) {
        ASSERT_TRUE(kinds.contains(kind)) << qPrintable(rows.output());
        const QStringList states = kinds[kind].front().split(u',');
        EXPECT_EQ(kinds[kind].back(), u"この環境では使えません"_s) << qPrintable(rows.output());
        EXPECT_FALSE(states.contains(u"enabled"_s) || states.contains(u"sensitive"_s)) << qPrintable(rows.output());
    }
    ASSERT_TRUE(kinds.contains(u"ショートカット"_s)) << qPrintable(rows.output());
    EXPECT_TRUE(kinds[u"ショートカット"_s].front().split(u',').contains(u"checked"_s)) << "the item's kind";
    EXPECT_TRUE(kinds[u"ショートカット"_s].front().split(u',').contains(u"enabled"_s));
    saveScreen(u"kinds"_s);

    // Another kind picked by the keys (the list has them, on the kind shown): the item's row tells
    // its new description.
    input.chord({key(macDown)});
    input.chord({key(macReturn)});
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Action> action = storedMainMenuAction(started.menus(), u"コピー"_s);
        return action && action->kind() == Action::Kind::text;
    })) << qPrintable(started.log());
    EXPECT_TRUE(changeHeard(u"^accessible-description \\[push button\\] .* desc=テキスト: 未設定 "_s)) << qPrintable(trail());

    // The item's action saved to the library from the inspector: heard once.
    // The inspector's, after the trigger rows' buttons of the same name.
    ASSERT_TRUE(does(u"push button$=ライブラリに保存"_s, u"press"_s)) << qPrintable(output);
    // The sheet is a popup, out of a reader's walk: its name field has the keys, Tab twice reaches 保存.
    ASSERT_TRUE(waitUntil([&] { return heard->heard().value(heard->heard().size() - 1) == u"[text] 名前"_s; }))
        << qPrintable(trail());
    input.chord({key(macTab)});
    input.chord({key(macTab)});
    ASSERT_TRUE(heard->waitForLast(u"[push button] 保存"_s, 0, 60000)) << qPrintable(trail());
    input.chord({key(macSpace)});
    ASSERT_TRUE(waitUntil([&] { return storedLibrary().savedActions.size() == 4; })) << qPrintable(started.log());
    EXPECT_TRUE(waitUntil([&] { return heard->announced().contains(u"「コピー」を保存しました"_s); }, 30000))
        << qPrintable(trail());
    EXPECT_TRUE(does(u"label=「コピー」を保存しました"_s, u"find"_s)) << "and seen\n" << qPrintable(output);
    EXPECT_EQ(heard->announced().count(u"「コピー」を保存しました"_s), 1) << qPrintable(trail());
    saveScreen(u"saved"_s);
}

// An application excluded and let go again by the reader's actions on its row: each checked event is
// read with the row's new description, not the one the reader kept from the event before.
TEST_F(ReaderHears, AnExclusionsCheckedEventComesWithItsNewDescription) {
    writeDesktopEntry(u"reader-probe"_s, "Reader Probe");
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_TRUE(does(u"list item^=除外アプリ"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(does(u"text=アプリを検索"_s, u"settext"_s, u"Reader"_s)) << qPrintable(output);
    ASSERT_TRUE(read(u"list item=Reader Probe"_s).endsWith(u"|除外しない"_s)) << qPrintable(output);
    ASSERT_TRUE(does(u"list item=Reader Probe"_s, u"press"_s)) << qPrintable(output);
    EXPECT_TRUE(changeHeard(u"^checked \\[list item\\] Reader Probe \\| .* \\| 1 \\| desc=除外中 "_s)) << qPrintable(trail());
    saveScreen(u"excluded"_s);
    ASSERT_TRUE(does(u"list item=Reader Probe"_s, u"press"_s)) << qPrintable(output);
    EXPECT_TRUE(changeHeard(u"^checked \\[list item\\] Reader Probe \\| .* \\| 0 "_s)) << qPrintable(trail());
    for (const QString& line : changes->lines(u"CHANGE checked [list item] Reader Probe "_s)) {
        EXPECT_TRUE(line.contains(u" | 1 | desc=除外中 "_s) || line.contains(u" | 0 | desc=除外しない "_s)) << qPrintable(line);
    }
}

} // namespace reader_hears_e2e
