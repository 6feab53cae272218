#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace app_chooser_e2e {

// Command is the Ctrl key here.
using namespace test::macKeys;

// "tsrview", the start of the test application's id.
const std::vector<std::uint16_t> typedQuery = {17, 1, 15, 9, 34, 14, 13};

const QString appID = u"tsrviewer"_s;
const QString japaneseName = u"画像ビューア"_s;

void saveScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/app-chooser-e2e-"_s + name + u".png"_s);
}

// The real program, in Japanese, with an installed application whose Japanese name differs from its
// name, and Settings open on the global profile's main menu. The chooser is opened by a click and the
// application picked with real keys only; what each editor stored is read back from the store files.
class AppChooserEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ready());
        const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
        ASSERT_TRUE(QDir().mkpath(applications));
        QFile entry(applications + u"/"_s + appID + u".desktop"_s);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Picture Viewer\nName[ja]=" + japaneseName.toUtf8() +
                    "\nExec=true\n");
        entry.close();
        QProcessEnvironment environment = bus.environment();
        environment.insert(u"LANG"_s, u"ja_JP.UTF-8"_s);
        environment.insert(u"LANGUAGE"_s, u"ja_JP.UTF-8"_s);
        environment.remove(u"LC_ALL"_s);
        environment.remove(u"LC_MESSAGES"_s);
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown, environment));
        listener.emplace(bus);
        ASSERT_TRUE(listener->ready()) << qPrintable(listener->output());
        ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    }
    std::vector<MenuItem> storedGlobalItems() {
        const std::optional<Menu> menu = storedMainMenu(started.menus());
        return menu ? menu->items : std::vector<MenuItem>{};
    }
    std::optional<Action> storedGlobalAction(const QString& title) { return storedMainMenuAction(started.menus(), title); }
    QRect locate(const QString& name) {
        const QMap<QString, QRect> found = bus.locate(u"Tessarune"_s, {name}, output);
        return found.value(name);
    }
    void clickEach(const QStringList& names) {
        for (const QString& name : names) {
            const QRect at = locate(name);
            if (at.isNull()) {
                QString tree; // what a reader finds instead, for the failure message
                bus.press(u"Tessarune"_s, QString(), {}, tree);
                saveScreen(u"missing"_s);
                FAIL() << qPrintable(name) << " not found\n" << qPrintable(tree) << "\n" << qPrintable(listener->output());
            }
            input.click(at.center());
        }
    }
    void typeKeys(const std::vector<std::uint16_t>& macKeyCodes) {
        for (const std::uint16_t code : macKeyCodes) {
            input.client().tap({key(code)});
        }
    }
    // The kind list `list` just opened: Down until a reader hears `item` focused, then Return. Each
    // Down focuses exactly one row, so the rows heard are counted (other focus news may still be on
    // its way).
    void chooseFromList(const QString& list, const QString& item) {
        ASSERT_TRUE(listener->waitForLast(u"[list] "_s + list)) << qPrintable(listener->output());
        const auto itemsHeard = [&] { return listener->heard().filter(u"[list item] "_s); };
        for (int step = 0; step < 16; ++step) {
            const qsizetype before = itemsHeard().size();
            typeKeys({macDown});
            ASSERT_TRUE(waitUntil([&] { return itemsHeard().size() > before; })) << qPrintable(listener->output());
            if (itemsHeard().last() == u"[list item] "_s + item) {
                typeKeys({macReturn});
                return;
            }
        }
        FAIL() << "no list item " << qPrintable(item) << "\n" << qPrintable(listener->output());
    }
    // In the chooser just opened (the reader hears its search field take the focus): narrows the grid
    // to the application by typing the start of its id, Tabs on until a reader hears the application's
    // cell by its Japanese name (past the search's button; the list may still be loading on a first
    // opening), and picks it with Return. Each Tab must be heard landing on a named element: entering
    // the grid must be heard as the cell under the cursor, after the grid itself. What is heard after
    // that (focus news of the popover's own may come late under load) does not move the keys, and
    // whether Return picked the cell is checked through what is stored.
    void pickTheApplicationWithKeys(const QString& screenshot) {
        ASSERT_TRUE(listener->waitForLast(u"[text] アプリを検索 (例: ターミナル)"_s)) << qPrintable(listener->output());
        typeKeys(typedQuery);
        const QString cell = u"[push button] "_s + japaneseName;
        bool onTheCell = false;
        for (int step = 0; step < 8 && !onTheCell; ++step) {
            const qsizetype before = listener->heard().size();
            typeKeys({macTab});
            // The grid is heard first, then the cell under its cursor: a Tab that lands on the grid
            // is done once its cell is heard.
            const auto namedSinceTab = [&] {
                const QStringList since = listener->heard().mid(before);
                return std::any_of(since.begin(), since.end(), [](const QString& line) {
                    return !line.endsWith(u"] "_s) && !line.startsWith(u"[panel] "_s);
                });
            };
            ASSERT_TRUE(waitUntil(namedSinceTab)) << qPrintable(listener->output());
            onTheCell = listener->heard().mid(before).contains(cell);
        }
        ASSERT_TRUE(onTheCell) << qPrintable(listener->output());
        saveScreen(screenshot);
        typeKeys({macReturn});
    }

    StartedProgram started;
    AccessibilityBus& bus = started.bus;
    std::optional<ProgramUnderTest>& program = started.program;
    std::optional<FocusListener> listener;
    LiveInput input;
    QString output;
};

TEST_F(AppChooserEndToEnd, TheInspectorStoresTheApplicationPickedWithTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(clickEach({u"ブラウザを開く"_s}));
    // The item opens the desktop's browser: its chooser is heard with that browser's name, whichever it is.
    QString chooser;
    ASSERT_EQ(bus.run(atSpiButtonByBeginningScript, {u"Tessarune"_s, u"選択…、"_s}, chooser), 0) << qPrintable(chooser);
    chooser = chooser.trimmed();
    ASSERT_GT(chooser.size(), u"選択…、"_s.size()) << qPrintable(chooser);
    ASSERT_NO_FATAL_FAILURE(clickEach({chooser}));
    ASSERT_NO_FATAL_FAILURE(pickTheApplicationWithKeys(u"inspector"_s));
    const auto stored = [&] {
        for (const MenuItem& item : storedGlobalItems()) {
            if (item.action == Action::appLaunch(appID)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(stored)) << qPrintable(program->log());
    EXPECT_FALSE(locate(u"label="_s + japaneseName).isNull()) << "the inspector shows the Japanese name\n"
                                                             << qPrintable(output);
    EXPECT_FALSE(locate(u"選択…、"_s + japaneseName).isNull()) << "a reader hears what the button chose\n"
                                                              << qPrintable(output);
    saveScreen(u"inspector-picked"_s);
}

TEST_F(AppChooserEndToEnd, AMacroStepStoresTheApplicationPickedWithTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(clickEach({u"全選択してコピー"_s, u"combo box=ステップ 1 の種類"_s}));
    ASSERT_NO_FATAL_FAILURE(chooseFromList(u"ステップ 1 の種類"_s, u"アプリ"_s));
    ASSERT_NO_FATAL_FAILURE(clickEach({u"アプリ未選択"_s}));
    ASSERT_NO_FATAL_FAILURE(pickTheApplicationWithKeys(u"macro-step"_s));
    const auto stored = [&] {
        const std::optional<Action> now = storedGlobalAction(u"全選択してコピー"_s);
        const auto* macro = now ? now->as<Action::Macro>() : nullptr;
        return macro && !macro->steps.empty() && macro->steps.front().action == Action::appLaunch(appID);
    };
    ASSERT_TRUE(waitUntil(stored)) << qPrintable(program->log());
    EXPECT_FALSE(locate(japaneseName).isNull()) << "the step's field shows the Japanese name\n" << qPrintable(output);
    saveScreen(u"macro-step-picked"_s);
}

TEST_F(AppChooserEndToEnd, TheSavedActionSheetStoresTheApplicationPickedWithTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(clickEach({u"list item=ライブラリ 0"_s, u"アクションを保存"_s, u"text=名前"_s}));
    ASSERT_TRUE(bus.waitForStates(u"Tessarune"_s, u"text=名前"_s, {u"focused"_s}, output)) << qPrintable(output);
    input.chord({key(macA)});
    ASSERT_NO_FATAL_FAILURE(clickEach({u"combo box=種類"_s}));
    ASSERT_NO_FATAL_FAILURE(chooseFromList(u"種類"_s, u"アプリ起動"_s));
    ASSERT_NO_FATAL_FAILURE(clickEach({u"アプリを選択…"_s}));
    ASSERT_NO_FATAL_FAILURE(pickTheApplicationWithKeys(u"library-sheet"_s));
    EXPECT_FALSE(locate(u"label="_s + japaneseName).isNull()) << "the sheet shows the Japanese name\n"
                                                             << qPrintable(output);
    EXPECT_FALSE(locate(u"アプリを選択…、"_s + japaneseName).isNull()) << "a reader hears what the button chose\n"
                                                                     << qPrintable(output);
    saveScreen(u"library-sheet-picked"_s);
    ASSERT_NO_FATAL_FAILURE(clickEach({u"保存"_s}));
    ASSERT_TRUE(waitUntil([&] { return storedLibrary().savedActions.size() == 1; })) << qPrintable(program->log());
    const SavedAction saved = storedLibrary().savedActions.front();
    EXPECT_EQ(saved.name(), u"a"_s);
    EXPECT_EQ(saved.value(), Action::appLaunch(appID));
}

} // namespace app_chooser_e2e
