#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/HeldKeys.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Live/WindowResize.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace list_press_rule_e2e {

using namespace test::macKeys;

// Counts, from its making on, the times the file at `path` is put in place: made, written whole, or
// a finished copy linked or renamed over it.
class FileWrites {
public:
    explicit FileWrites(const QString& path) : m_name(QFile::encodeName(QFileInfo(path).fileName())) {
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_watching = m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO) >= 0;
    }
    ~FileWrites() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool watching() const { return m_watching; }
    int count() {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got = 0; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (const char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && QByteArray(event->name) == m_name) {
                    ++m_count;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_watching = false;
    int m_count = 0;
};

// How many stored profiles are the application `id`'s, and how many profiles there are in all.
std::pair<int, int> storedProfiles(MenuStore& store, const QString& id) {
    int its = 0, all = 0;
    for (const Profile& profile : test::awaitTask(store.allProfiles())) {
        its += profile.appBundleID == id ? 1 : 0;
        ++all;
    }
    return {its, all};
}

// The excluded applications as the global settings file holds them now.
std::vector<QString> storedExclusions() {
    auto store = std::make_shared<GlobalSettingsStore>(UserDefaults(), AppPaths::dataDir() + u"/excluded_apps.json"_s,
                                                       AppPaths::dataDir() + u"/global_hotkey.json"_s);
    auto reading = store->current();
    return test::awaitTask(std::move(reading)).excludedBundleIDs;
}


// Whether an element "role=name" of the application shows now, read once: prints "SHOWING" or
// "NOT SHOWING". Arguments: application name, the element.
constexpr const char* showingNowScript = R"PY(
app_name, lookup = sys.argv[1], sys.argv[2]
role, name = lookup.split("=", 1)
def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False
shown = any(r == role and n == name and showing(node) for (node, n, r, _) in elements(app_name))
print("SHOWING" if shown else "NOT SHOWING")
)PY";

// How many times the server repeats a key held for `ms` by its own delay and interval.
std::optional<int> repeatsWithin(int ms) {
    const std::optional<std::pair<int, int>> timing = ServerClock().repeatTiming();
    if (!timing || timing->second <= 0 || timing->first >= ms) {
        return std::nullopt;
    }
    return int(std::ceil(double(ms - timing->first) / timing->second));
}

// The real program on fresh folders with a few installed applications, a reader listening, and
// Settings opened by a second launch, active and made as small as it goes (920 x 600).
class ListPressRule : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [id, name] : std::map<QString, QByteArray>{{u"kbd-alpha"_s, "Kbd Alpha"},
                                                                    {u"kbd-beta"_s, "Kbd Beta"},
                                                                    {u"tsrview-a"_s, "Tsr Viewer A"},
                                                                    {u"tsrview-b"_s, "Tsr Viewer B"}}) {
            writeDesktopEntry(id, name);
        }
        ASSERT_EQ(QProcess::execute(u"xset"_s, {u"r"_s, u"on"_s}), 0) << "the server repeats held keys";
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        heard.emplace(started.bus);
        ASSERT_TRUE(heard->ready()) << qPrintable(heard->output());
        ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
        ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "Settings is active";
        window = resizeActiveWindow(QSize(920, 600));
        ASSERT_FALSE(window.isEmpty()) << "Settings is 920 x 600";
    }

    void clickFound(const QString& name) {
        QString output;
        const QRect found = started.bus.locate(app, {name}, output).value(name);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(name) << "\n" << qPrintable(output);
        input.click(found.center());
    }
    void typeKeys(const std::vector<std::uint16_t>& macKeyCodes) {
        for (const std::uint16_t code : macKeyCodes) {
            input.chord({key(code)});
        }
    }
    // Presses `keys` and waits until the reader hears `element` ("[role] name") take the focus.
    bool pressAndHear(const std::vector<xcb_keycode_t>& keys, const QString& element) {
        const qsizetype before = heard->heard().size();
        input.chord(keys);
        return waitUntil([&] { return heard->heard().mid(before).contains(element); }, 30000);
    }
    bool tabUntilHeard(const QString& element, int limit = 6, bool backwards = false) {
        return live::tabUntilHeard(*heard, input, element, limit, backwards);
    }
    // Presses `keys` and waits until a reader finds `lookup` ("role=name") focused.
    bool pressUntilFocused(const std::vector<xcb_keycode_t>& keys, const QString& lookup) {
        input.chord(keys);
        QString output;
        return started.bus.waitForStates(app, lookup, {u"focused"_s}, output);
    }
    // The item's kind dropdown with the keys: a click in the title field, then Tab past
    // "アイコンを変更…".
    void focusKindDropdown() {
        ASSERT_NO_FATAL_FAILURE(clickFound(u"text=タイトル"_s));
        QString output;
        ASSERT_TRUE(started.bus.waitForStates(app, u"text=タイトル"_s, {u"focused"_s}, output)) << qPrintable(output);
        ASSERT_TRUE(pressUntilFocused({key(macTab)}, u"push button=アイコンを変更…"_s));
        ASSERT_TRUE(pressUntilFocused({key(macTab)}, u"combo box=実行内容"_s));
    }
    void saveScreen(const QString& name) {
        const auto grab = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
        waitUntilStill(grab, 100, 10000);
        grab().save(test::artifactsDir() + u"/list-press-rule-"_s + name + u".png"_s);
    }

    const QString app = u"Tessarune"_s;
    StartedProgram started;
    std::optional<FocusListener> heard;
    LiveInput input;
    QRect window;
};

} // namespace list_press_rule_e2e

using namespace list_press_rule_e2e;

// Space held for 1.5 s on an application's row of the excluded applications (the server repeating
// it the while) excludes that application once: one write of the file, which then holds it; a fresh
// Space lets it go, the second write and the last.
TEST_F(ListPressRule, AHeldSpaceOnAnExcludedApplicationsRowStoresOneChange) {
    ASSERT_NO_FATAL_FAILURE(clickFound(u"サイドバーを表示"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"list item=除外アプリ 0"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"text=アプリを検索"_s));
    typeKeys({macK, macB, macD});
    QString output;
    ASSERT_EQ(started.bus.locate(app, {u"list item=Kbd Alpha"_s, u"list item=Kbd Beta"_s}, output).size(), 2) << qPrintable(output);
    ASSERT_TRUE(tabUntilHeard(u"[list] 除外するアプリ"_s)) << qPrintable(heard->heard().join(u'\n'));
    const std::optional<int> repeats = repeatsWithin(1500);
    ASSERT_TRUE(repeats.has_value());
    ASSERT_TRUE(storedExclusions().empty());
    FileWrites writes(AppPaths::dataDir() + u"/excluded_apps.json"_s);
    ASSERT_TRUE(writes.watching());
    ASSERT_TRUE(holdKey(input.client(), key(macSpace), *repeats)) << "Space held 1.5 s and let go";
    EXPECT_TRUE(waitUntil([] { return storedExclusions().size() == 1; })) << qPrintable(started.log());
    const std::vector<QString> excluded = storedExclusions();
    EXPECT_TRUE(excluded == std::vector<QString>{u"kbd-alpha"_s} || excluded == std::vector<QString>{u"kbd-beta"_s});
    saveScreen(u"held-space-excluded"_s);
    input.chord({key(macSpace)});
    EXPECT_TRUE(waitUntil([] { return storedExclusions().empty(); })) << "a fresh Space lets it go\n" << qPrintable(started.log());
    EXPECT_EQ(writes.count(), 2) << "one change for the held key, one for the fresh press";
}

// In the application chooser's grid, Shift+Return and Shift+Space pick nothing: the chooser stays
// open with the keys (the next arrow is heard on the next cell) and the item keeps its application;
// a plain Return then picks the cell and the store holds it.
TEST_F(ListPressRule, ShiftReturnInTheApplicationChooserPicksNothing) {
    ASSERT_NO_FATAL_FAILURE(clickFound(u"ブラウザを開く"_s));
    const std::optional<Action> before = storedMainMenuAction(started.menus(), u"ブラウザを開く"_s);
    ASSERT_TRUE(before.has_value());
    QString chooser;
    ASSERT_EQ(started.bus.run(atSpiButtonByBeginningScript, {app, u"選択…、"_s}, chooser), 0) << qPrintable(chooser);
    ASSERT_NO_FATAL_FAILURE(clickFound(chooser.trimmed()));
    ASSERT_TRUE(heard->waitForLast(u"[text] アプリを検索 (例: ターミナル)"_s)) << qPrintable(heard->output());
    typeKeys({macT, macS, macR, macV, macI, macE, macW});
    ASSERT_TRUE(tabUntilHeard(u"[push button] Tsr Viewer A"_s)) << qPrintable(heard->heard().join(u'\n'));
    input.chord({key(macShift), key(macReturn)});
    input.chord({key(macShift), key(macSpace)});
    EXPECT_TRUE(pressAndHear({key(macRight)}, u"[push button] Tsr Viewer B"_s))
        << "the chooser is still open with the keys\n" << qPrintable(heard->heard().join(u'\n'));
    saveScreen(u"shift-return-app-chooser"_s);
    EXPECT_EQ(storedMainMenuAction(started.menus(), u"ブラウザを開く"_s), before);
    input.chord({key(macReturn)});
    EXPECT_TRUE(waitUntil([&] {
        return storedMainMenuAction(started.menus(), u"ブラウザを開く"_s) == Action::appLaunch(u"tsrview-b"_s);
    })) << qPrintable(started.log());
}

// Return held for 1.5 s on a cell of the icon grid (the picker stays open after a pick) picks it
// once: the recent icons are written once, the item stores the icon, and the grid still has the keys.
TEST_F(ListPressRule, AHeldReturnInTheIconGridPicksOnce) {
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    const qsizetype opened = heard->heard().size();
    ASSERT_NO_FATAL_FAILURE(clickFound(u"アイコンを変更…"_s));
    ASSERT_FALSE(heard->waitForNextOf(u"[text] "_s, opened).isEmpty()) << "the search has the keys\n"
                                                                      << qPrintable(heard->heard().join(u'\n'));
    typeKeys({macH, macE, macA, macR, macT});
    const QString first = u"[push button] ハート"_s;
    ASSERT_TRUE(tabUntilHeard(first)) << qPrintable(heard->heard().join(u'\n'));
    const std::optional<int> repeats = repeatsWithin(1500);
    ASSERT_TRUE(repeats.has_value());
    FileWrites writes(UserDefaults::standard().filePath());
    ASSERT_TRUE(writes.watching());
    ASSERT_TRUE(holdKey(input.client(), key(macReturn), *repeats)) << "Return held 1.5 s and let go";
    const auto storedIcon = [&]() -> std::optional<LurelIcon> {
        if (const std::optional<Menu> menu = storedMainMenu(started.menus())) {
            for (const MenuItem& item : menu->items) {
                if (item.title == u"コピー"_s) {
                    return item.icon;
                }
            }
        }
        return std::nullopt;
    };
    EXPECT_TRUE(waitUntil([&] { return storedIcon() == LurelIcon::sfSymbol(u"heart"_s); })) << qPrintable(started.log());
    // Heard on the next cell: every key before it has been taken.
    const qsizetype beforeRight = heard->heard().size();
    input.chord({key(macRight)});
    EXPECT_FALSE(heard->waitForNextOf(u"[push button] "_s, beforeRight, 30000).isEmpty()) << qPrintable(heard->heard().join(u'\n'));
    saveScreen(u"held-return-icon-grid"_s);
    EXPECT_EQ(writes.count(), 1) << "one pick";
    input.chord({key(macEscape)});
}

// The drop-down keys by a reader's ears: with the kind's list open (Alt+Down), Alt+Up closes it and
// gives the face the keys, its kind unchanged. A Wi-Fi chooser with no network to list puts the
// focus on its popover, heard with the text that says so; Alt+Up closes it too, Alt+Down opens it
// again.
TEST_F(ListPressRule, AltUpClosesAnOpenListAndAnEmptyChooserIsHeardWithItsText) {
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    ASSERT_NO_FATAL_FAILURE(focusKindDropdown());
    const QString kind = u"実行内容"_s;
    ASSERT_TRUE(pressAndHear({key(macOption), key(macDown)}, u"[list] "_s + kind)) << qPrintable(heard->heard().join(u'\n'));
    saveScreen(u"alt-down-kind"_s);
    EXPECT_TRUE(pressUntilFocused({key(macOption), key(macUp)}, u"combo box="_s + kind));
    const std::optional<Action> copy = storedMainMenuAction(started.menus(), u"コピー"_s);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->kind(), Action::Kind::keystroke);

    // Wi-Fi picked by keys, then its chooser's face the next Tab stop.
    ASSERT_TRUE(pressAndHear({key(macSpace)}, u"[list] "_s + kind)) << qPrintable(heard->heard().join(u'\n'));
    bool onWifi = false;
    for (int presses = 0; presses < 16 && !onWifi; ++presses) {
        // Each Down is heard on exactly one row.
        const qsizetype before = heard->heard().size();
        input.chord({key(macDown)});
        onWifi = heard->waitForNextOf(u"[list item] "_s, before, 30000) == u"[list item] Wi-Fi"_s;
    }
    ASSERT_TRUE(onWifi) << qPrintable(heard->heard().join(u'\n'));
    input.chord({key(macReturn)});
    const QString face = u"つなぐ Wi-Fi"_s;
    QString output;
    ASSERT_TRUE(started.bus.waitForStates(app, u"combo box="_s + kind, {u"focused"_s, u"text=Wi-Fi"_s}, output)) << qPrintable(output);
    ASSERT_TRUE(pressUntilFocused({key(macTab)}, u"combo box="_s + face));

    const QString empty = u"既知の Wi-Fi がありません。"_s;
    const auto heardEmpty = [&](qsizetype since) {
        return waitUntil([&] {
            const QStringList described = heard->described().mid(since);
            return std::any_of(described.begin(), described.end(), [&](const QString& line) {
                return line.endsWith(u"] "_s + face + u'|' + empty);
            });
        }, 30000);
    };
    for (const std::vector<std::uint16_t>& opening : {std::vector<std::uint16_t>{macSpace}, std::vector<std::uint16_t>{macOption, macDown}}) {
        const qsizetype before = heard->described().size();
        std::vector<xcb_keycode_t> keys;
        for (const std::uint16_t code : opening) {
            keys.push_back(key(code));
        }
        input.chord(keys);
        EXPECT_TRUE(heardEmpty(before)) << "the popover has the keys, heard with its text\n" << qPrintable(heard->output());
        saveScreen(u"empty-wifi-chooser"_s);
        EXPECT_TRUE(pressUntilFocused({key(macOption), key(macUp)}, u"combo box="_s + face)) << "Alt+Up closed it";
    }
    EXPECT_TRUE(started.running()) << qPrintable(started.log());
}

// The profile picker opened again shows its empty text as it did the first time: one line, centred
// in the list, as a screenshot of each opening shows.
TEST_F(ListPressRule, TheProfilePickersEmptyTextIsOneCentredLineOnEveryOpening) {
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        // The sidebar folds at this size: its panel is opened where it is not open yet.
        QString output;
        started.bus.run(showingNowScript, {app, u"list item=プロファイルを追加"_s}, output);
        if (!output.split(u'\n').contains(u"SHOWING"_s)) {
            ASSERT_NO_FATAL_FAILURE(clickFound(u"サイドバーを表示"_s));
        }
        ASSERT_NO_FATAL_FAILURE(clickFound(u"list item=プロファイルを追加"_s));
        std::optional<QRect> picker;
        ASSERT_TRUE(waitUntil([&] {
            picker = popupWindow(input.client().xcb(), input.client().root(), [](QRect r) { return r.width() == 300; });
            return picker.has_value();
        })) << "the application picker opened";
        // The list's part of the picker: the 260 pt below its search row.
        const QRect list(picker->left(), picker->bottom() + 1 - 260, picker->width(), 260);
        const auto grab = [&] {
            return QGuiApplication::primaryScreen()->grabWindow(0, list.x(), list.y(), list.width(), list.height()).toImage();
        };
        // Drawn once the list's lowest line is all its light background (a popup just mapped may
        // still be dark), and no longer changing.
        const auto drawn = [&] {
            const QImage image = grab().convertToFormat(QImage::Format_RGB32);
            const int y = image.height() - 1;
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != image.pixel(0, y) || qGray(image.pixel(x, y)) < 160) {
                    return false;
                }
            }
            return image.width() > 0;
        };
        ASSERT_TRUE(waitUntil(drawn)) << "the picker is drawn";
        waitUntilStill(grab, 100, 10000);
        const QImage shot = grab().convertToFormat(QImage::Format_RGB32);
        shot.save(test::artifactsDir() + u"/list-press-rule-profile-picker-empty-"_s + QString::number(opening) + u".png"_s);
        const QRgb background = shot.pixel(shot.width() - 2, shot.height() - 2);
        QRect ink;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (std::abs(qGray(shot.pixel(x, y)) - qGray(background)) > 24) {
                    ink |= QRect(x, y, 1, 1);
                }
            }
        }
        ASSERT_FALSE(ink.isEmpty()) << "the empty text is drawn";
        EXPECT_LT(ink.height(), 24) << "one line";
        EXPECT_NEAR(ink.center().x(), shot.width() / 2.0, 6) << "centred";
        input.chord({key(macEscape)});
        ASSERT_TRUE(waitUntil([&] {
            return !popupWindow(input.client().xcb(), input.client().root(), [](QRect r) { return r.width() == 300; });
        })) << "Escape closed the picker";
    }
}

// Return held for 1.5 s on an application's row of the add-profile picker, opened from the sidebar's
// add row by keys, adds that application's profile once, and the picker does not open again: the
// repeats that come after the pick closed it reach the sidebar's list, which takes them and does
// nothing. At the smallest size, where the panel lies folded over the pane, and at the opening size.
TEST_F(ListPressRule, AHeldReturnInTheAddProfilePickerAddsOneProfileAndDoesNotOpenItAgain) {
    const std::optional<int> repeats = repeatsWithin(1500);
    ASSERT_TRUE(repeats.has_value());
    const auto pickerShown = [&] {
        return popupWindow(input.client().xcb(), input.client().root(), [](QRect r) { return r.width() == 300; }).has_value();
    };
    struct Round {
        QSize size;
        QString application;
        QString id;
    };
    const Round rounds[] = {{QSize(920, 600), u"Kbd Alpha"_s, u"kbd-alpha"_s}, {QSize(1080, 700), u"Kbd Beta"_s, u"kbd-beta"_s}};
    int profiles = storedProfiles(started.menus(), {}).second;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.application.toStdString());
        const QString name = round.size.width() == 920 ? u"small"_s : u"opening"_s;
        if (round.size.width() == 920) {
            // The panel folded away: the rail's button, where Settings opens with the keys, opens it
            // with the keys on the profiles.
            QString output;
            ASSERT_TRUE(started.bus.waitForStates(app, u"push button=サイドバーを表示"_s, {u"focused"_s}, output)) << qPrintable(output);
            ASSERT_TRUE(pressAndHear({key(macSpace)}, u"[list] プロファイル"_s)) << qPrintable(heard->heard().join(u'\n'));
        } else {
            ASSERT_FALSE(resizeActiveWindow(round.size).isEmpty());
            ASSERT_TRUE(tabUntilHeard(u"[list] プロファイル"_s, 40, true)) << qPrintable(heard->heard().join(u'\n'));
        }
        // End puts the keys on the add row. The round before left them there, and then End is heard
        // only by the list's entry telling its row, which may come before the press: the reader's
        // state is asked instead.
        ASSERT_TRUE(pressUntilFocused({key(macEnd)}, u"list item=プロファイルを追加"_s)) << qPrintable(heard->heard().join(u'\n'));
        ASSERT_TRUE(pressAndHear({key(macReturn)}, u"[text] アプリを検索"_s)) << qPrintable(heard->heard().join(u'\n'));
        typeKeys({macK, macB, macD});
        bool onRow = false;
        for (int presses = 0; presses < 6 && !onRow; ++presses) {
            onRow = pressAndHear({key(macDown)}, u"[list item] "_s + round.application);
        }
        ASSERT_TRUE(onRow) << qPrintable(heard->heard().join(u'\n'));
        saveScreen(u"add-profile-picker-"_s + name);
        ASSERT_EQ(storedProfiles(started.menus(), round.id).first, 0);
        ASSERT_TRUE(holdKey(input.client(), key(macReturn), *repeats)) << "Return held 1.5 s and let go";
        EXPECT_TRUE(waitUntil([&] { return storedProfiles(started.menus(), round.id).first == 1; })) << qPrintable(started.log());
        // Every key before it has been taken once a Tab after them is heard.
        const qsizetype before = heard->heard().size();
        input.chord({key(macTab)});
        EXPECT_TRUE(waitUntil([&] { return heard->heard().size() > before; })) << qPrintable(heard->output());
        saveScreen(u"add-profile-held-return-"_s + name);
        EXPECT_FALSE(pickerShown()) << "the picker did not open again\n" << qPrintable(heard->heard().join(u'\n'));
        EXPECT_EQ(storedProfiles(started.menus(), round.id), std::pair(1, ++profiles)) << "one profile added";
        if (pickerShown()) {
            input.chord({key(macEscape)});
            ASSERT_TRUE(waitUntil([&] { return !pickerShown(); }));
        }
    }
    EXPECT_TRUE(started.running()) << qPrintable(started.log());
}
