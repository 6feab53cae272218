#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace every_kind_by_keys_e2e {

using namespace test::macKeys;

// Where the table runs: the item inspector, a macro step's value editor, the library's action sheet.
enum class Host { inspector, macroStep, library };

using Keys = std::vector<std::vector<std::uint16_t>>;

// Keys that set a kind's value in one host and what the store then holds.
struct ValueByKeys {
    Keys keys;
    std::function<bool(const Action&)> stored;
};

// One action kind: its row in the inspector's, the step's and the sheet's kind lists (empty: that
// host does not offer it), whether it can be had here, what a reader hears take the focus
// at the first Tab after the kind (a trailing * matches any rest), and the keys that set a value in
// each host (none: reaching it is all this kind asks here; its list or its device cannot be filled in
// a bare test session).
struct KindCase {
    Action::Kind kind;
    QString listRow;
    QString stepRow;
    QString sheetRow;
    bool pickable;
    QString inspectorFirst;
    QString otherFirst;
    std::optional<ValueByKeys> inspector, step, sheet;
    // Whether the inspector stores the kind before its value is set (it keeps the last complete
    // action until then).
    bool inspectorStoresBare = true;
};

bool isText(const Action& a, const QString& text) { return a == Action::text(text); }
bool isUrl(const Action& a) { return a.as<Action::UrlOpen>() && a.as<Action::UrlOpen>()->url.endsWith(u"x.jp"_s); }
bool isNewKeystroke(const Action& a) {
    return a.kind() == Action::Kind::keystroke && !a.isEmptyKeystroke() &&
           a.as<Action::Keystroke>()->combo.displayString().contains(u'K');
}

const std::vector<KindCase>& kindCases() {
    const Keys recordCtrlShiftK{{macSpace}, {macCommand, macShift, macK}};
    const Keys typeAB{{macA}, {macSpace}, {macB}};
    const Keys typeUrl{{macEnd}, {macX}, {macPeriod}, {macJ}, {macP}};
    const auto text = [](const Action& a) { return isText(a, u"a b"_s); };
    const auto window = [](WindowOp op) { return [op](const Action& a) { return a == Action::windowManagement(op); }; };
    const auto system = [](SystemOp op) { return [op](const Action& a) { return a == Action::systemAction(op); }; };
    // Every host's operations are the same option group: the arrows move, Space or Return picks.
    static const std::vector<KindCase> cases{
        {Action::Kind::keystroke, u"ショートカット"_s, u"ショートカット"_s, u"ショートカット"_s, true,
         u"[push button] Ctrl+C クリックで変更"_s, u"[push button] *"_s,
         ValueByKeys{recordCtrlShiftK, isNewKeystroke}, ValueByKeys{recordCtrlShiftK, isNewKeystroke}, std::nullopt},
        {Action::Kind::text, u"テキスト"_s, u"テキスト"_s, u"テキスト"_s, true, u"[text] 送るテキスト"_s, u"[text] *"_s,
         ValueByKeys{typeAB, text}, ValueByKeys{typeAB, text}, ValueByKeys{typeAB, text}},
        {Action::Kind::urlOpen, u"URL"_s, u"URL"_s, u"URL を開く"_s, true, u"[text] 開く URL"_s, u"[text] *"_s,
         ValueByKeys{typeUrl, isUrl}, ValueByKeys{typeUrl, isUrl}, ValueByKeys{typeUrl, isUrl}},
        {Action::Kind::appLaunch, u"アプリ"_s, u"アプリ"_s, u"アプリ起動"_s, true, u"[push button] 選択…"_s,
         u"[push button] *"_s, std::nullopt, std::nullopt, std::nullopt},
        {Action::Kind::openMenu, u"メニュー"_s, QString(), QString(), true, u"[combo box] 開くメニュー"_s, QString(),
         std::nullopt, std::nullopt, std::nullopt},
        {Action::Kind::windowManagement, u"ウィンドウ"_s, u"ウィンドウ"_s, u"ウィンドウ操作"_s, true,
         u"[radio button] 左半分"_s, u"[radio button] 左半分"_s,
         ValueByKeys{{{macRight}, {macDown}, {macSpace}}, window(WindowOp::topRight)},
         ValueByKeys{{{macRight}, {macDown}, {macSpace}}, window(WindowOp::topRight)},
         ValueByKeys{{{macRight}, {macReturn}}, window(WindowOp::rightHalf)}},
        {Action::Kind::systemAction, u"システム"_s, u"システム"_s, u"システム操作"_s, true, u"[radio button] スリープ"_s,
         u"[radio button] スリープ"_s, ValueByKeys{{{macDown}, {macReturn}}, system(SystemOp::lockScreen)},
         ValueByKeys{{{macDown}, {macReturn}}, system(SystemOp::lockScreen)},
         ValueByKeys{{{macDown}, {macSpace}}, system(SystemOp::lockScreen)}},
        {Action::Kind::macro, u"マクロ"_s, QString(), QString(), true, u"[push button] ステップを追加"_s, QString(),
         std::nullopt, std::nullopt, std::nullopt},
        {Action::Kind::openRing, u"Tessa Rune"_s, QString(), QString(), true, u"[push button] ライブラリから選ぶ"_s,
         QString(), std::nullopt, std::nullopt, std::nullopt},
        {Action::Kind::deviceControl, u"デバイス"_s, u"デバイス"_s, u"デバイス"_s, true, u"[combo box] デバイスと動作"_s,
         u"*"_s, std::nullopt, std::nullopt, std::nullopt},
        {Action::Kind::runShortcut, u"ショートカット実行"_s, u"ショートカット実行"_s, u"ショートカット実行"_s, false, QString(),
         QString(), std::nullopt, std::nullopt, std::nullopt},
        {Action::Kind::wifiConnect, u"Wi-Fi"_s, u"Wi-Fi"_s, u"Wi-Fi"_s, true, u"[combo box] つなぐ Wi-Fi"_s, u"*"_s,
         std::nullopt, std::nullopt, std::nullopt, false},
        {Action::Kind::openShortcutFolder, u"ショートカットフォルダ"_s, QString(), QString(), false, QString(), QString(),
         std::nullopt, std::nullopt, std::nullopt},
    };
    return cases;
}

bool matches(const QString& heard, const QString& pattern) {
    if (pattern.startsWith(u'*')) {
        return heard.endsWith(pattern.mid(1));
    }
    return pattern.endsWith(u'*') ? heard.startsWith(pattern.chopped(1)) : heard == pattern;
}

class EveryKindByKeys : public ::testing::Test {
protected:
    void open() {
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        listener.emplace(started.bus);
        ASSERT_TRUE(listener->ready()) << qPrintable(listener->output());
        ASSERT_NO_FATAL_FAILURE(
            started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
        ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "Settings is active";
        ASSERT_TRUE(waitUntil([&] { return listener->heard().contains(u"[push button] サイドバーを隠す"_s); }))
            << qPrintable(listener->output());
    }
    void clickFound(const QString& name) {
        QString output;
        const QRect found = started.bus.locate(u"Tessarune"_s, {name}, output).value(name);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(name) << "\n" << qPrintable(output);
        input.click(found.center());
    }
    bool focused(const QString& lookup) {
        QString output;
        const bool ok = started.bus.waitForStates(u"Tessarune"_s, lookup, {u"focused"_s}, output);
        if (!ok) {
            last = output;
        }
        return ok;
    }
    // The inspector's kind drop-down of the item `title` with the keys: a click in the title field,
    // then Tab past "アイコンを変更…".
    void focusInspectorKind(const QString& title) {
        ASSERT_NO_FATAL_FAILURE(clickFound(title));
        ASSERT_NO_FATAL_FAILURE(clickFound(u"text=タイトル"_s));
        ASSERT_TRUE(focused(u"text=タイトル"_s)) << qPrintable(last);
        input.chord({key(macTab)});
        ASSERT_TRUE(focused(u"push button=アイコンを変更…"_s)) << qPrintable(last);
        input.chord({key(macTab)});
        ASSERT_TRUE(focused(u"combo box=実行内容"_s)) << qPrintable(last);
    }
    // Presses `keys` and answers the element heard last once one that `done` accepts is heard after
    // them, or the last one heard when none is within 30 s.
    QString pressAndHear(const std::vector<xcb_keycode_t>& keys, const std::function<bool(const QString&)>& done) {
        const qsizetype before = listener->heard().size();
        input.chord(keys);
        waitUntil([&] {
            const QStringList heard = listener->heard();
            return heard.size() > before && done(heard.last());
        }, 30000);
        const QStringList heard = listener->heard();
        return heard.size() > before ? heard.last() : QString();
    }
    QString heardLog() { return listener->heard().join(u'\n'); }
    void saveScreen(const QString& name) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/every-kind-"_s + name + u".png"_s);
    }
    void typeKeys(const Keys& keys) {
        for (const auto& chord : keys) {
            std::vector<xcb_keycode_t> codes;
            for (const std::uint16_t k : chord) {
                codes.push_back(key(k));
            }
            input.chord(codes);
        }
    }
    std::optional<Action> storedAction(const QString& title) { return storedMainMenuAction(started.menus(), title); }

    // The table in one host, the kind's drop-down having the keys: each kind the host offers is picked
    // from its list by keys alone, one Tab reaches the kind's first control (in a step too, before the
    // step's own header buttons), its value is set by keys and `read` gives back what was stored, and
    // Shift+Tab comes back to the kind; then Home and End pick the ends of the list.
    void runTable(Host host, const std::function<std::optional<Action>()>& read) {
        const bool inspector = host == Host::inspector;
        const auto rowOf = [&](const KindCase& c) {
            return inspector ? c.listRow : host == Host::macroStep ? c.stepRow : c.sheetRow;
        };
        // What a reader hears when the kind has the keys.
        const auto isFace = [&](const QString& heard) {
            return heard == (inspector ? u"[combo box] 実行内容"_s
                             : host == Host::library ? u"[combo box] 種類"_s
                                                     : u"[combo box] ステップ 1 の種類"_s);
        };
        const QString rowRole = u"[list item] "_s;
        bool first = true;
        for (const KindCase& c : kindCases()) {
            if (rowOf(c).isEmpty()) {
                continue;
            }
            SCOPED_TRACE(rowOf(c).toStdString());
            if (!c.pickable) {
                continue; // the keys pass over it on the way to the next kind, as asserted there
            }
            if (!first) {
                const qsizetype opened = listener->heard().size();
                input.chord({key(macSpace)});
                ASSERT_TRUE(listener->waitForNextOf(u"[list] "_s, opened) != QString())
                    << qPrintable(heardLog()) << "\n" << qPrintable(started.log());
                // The list opens on the kind shown; Down moves to the next kind that can be had,
                // passing over the ones that cannot.
                QString heard;
                for (int presses = 0; presses < 14 && heard != rowRole + rowOf(c); ++presses) {
                    const QString before = heard;
                    heard = pressAndHear({key(macDown)}, [&](const QString& h) { return h.startsWith(rowRole); });
                    if (heard.isEmpty() || heard == before) {
                        break; // the end of the list
                    }
                    const bool unpickable = std::any_of(kindCases().begin(), kindCases().end(), [&](const KindCase& k) {
                        return !k.pickable && !rowOf(k).isEmpty() && heard.startsWith(rowRole + rowOf(k));
                    });
                    ASSERT_FALSE(unpickable) << "the keys land on a kind that cannot be had: " << qPrintable(heard);
                }
                ASSERT_EQ(heard, rowRole + rowOf(c)) << qPrintable(heardLog());
                ASSERT_TRUE(isFace(pressAndHear({key(macReturn)}, isFace))) << qPrintable(heardLog());
            }
            first = false;
            const QString heard = pressAndHear({key(macTab)}, [&](const QString& h) { return !isFace(h); });
            const int tabs = 1;
            const QString expected = inspector ? c.inspectorFirst : c.otherFirst;
            EXPECT_TRUE(matches(heard, expected)) << qPrintable(heard) << " is not " << qPrintable(expected) << "\n"
                                                  << qPrintable(heardLog());
            const std::optional<ValueByKeys>& value = inspector ? c.inspector : host == Host::macroStep ? c.step : c.sheet;
            if (value && read) {
                typeKeys(value->keys);
                std::optional<Action> action;
                waitUntil([&] {
                    action = read();
                    return action && value->stored(*action);
                });
                ASSERT_TRUE(action.has_value());
                EXPECT_TRUE(value->stored(*action)) << "kind " << int(action->kind());
            }
            saveScreen(QString::number(int(host)) + u"-"_s + QString::number(int(c.kind)));
            for (int back = 0; back < tabs; ++back) {
                const qsizetype before = listener->heard().size();
                input.chord({key(macShift), key(macTab)});
                ASSERT_TRUE(waitUntil([&] { return listener->heard().size() > before; }, 30000));
            }
            ASSERT_TRUE(waitUntil([&] { return isFace(listener->heard().value(listener->heard().size() - 1)); }, 30000))
                << "Shift+Tab comes back to the kind\n" << qPrintable(heardLog());
        }
        ASSERT_NO_FATAL_FAILURE(pickTheEnds(host, rowOf, isFace, read));
    }

    // Home then Return picks the first kind of the host's list, End then Return its last that can be
    // had (the last kinds cannot be had here): a reader hears each row, the face shows the kind, and
    // the store, where the host writes one, holds it (or, in the inspector, the last complete action).
    template <class RowOf, class IsFace>
    void pickTheEnds(Host host, const RowOf& rowOf, const IsFace& isFace, const std::function<std::optional<Action>()>& read) {
        std::vector<const KindCase*> offered;
        for (const KindCase& c : kindCases()) {
            if (!rowOf(c).isEmpty() && c.pickable) {
                offered.push_back(&c);
            }
        }
        ASSERT_GE(offered.size(), 2u);
        const QString face = host == Host::inspector ? u"combo box=実行内容"_s
                             : host == Host::library ? u"combo box=種類"_s
                                                     : u"combo box=ステップ 1 の種類"_s;
        for (const auto& [end, picked] : {std::pair{macHome, offered.front()}, std::pair{macEnd, offered.back()}}) {
            SCOPED_TRACE(end == macHome ? "Home" : "End");
            const qsizetype opened = listener->heard().size();
            input.chord({key(macSpace)});
            ASSERT_TRUE(listener->waitForNextOf(u"[list] "_s, opened) != QString())
                    << qPrintable(heardLog()) << "\n" << qPrintable(started.log());
            const QString heard = pressAndHear({key(end)}, [](const QString& h) { return h.startsWith(u"[list item] "_s); });
            ASSERT_EQ(heard, u"[list item] "_s + rowOf(*picked)) << qPrintable(heardLog());
            ASSERT_TRUE(isFace(pressAndHear({key(macReturn)}, isFace))) << qPrintable(heardLog());
            QString output;
            EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, face, {u"focused"_s, u"text="_s + rowOf(*picked)}, output))
                << qPrintable(output);
            if (read) {
                const Action::Kind stored =
                    host == Host::inspector && !picked->inspectorStoresBare ? offered.front()->kind : picked->kind;
                std::optional<Action> action;
                EXPECT_TRUE(waitUntil([&] {
                    action = read();
                    return action && action->kind() == stored;
                })) << "stored kind " << (action ? int(action->kind()) : -1) << "\n" << qPrintable(started.log());
            }
        }
        saveScreen(QString::number(int(host)) + u"-ends"_s);
    }

    StartedProgram started;
    std::optional<FocusListener> listener;
    LiveInput input;
    QString last;
};

// Every kind in the item inspector, the value read back from the menu store.
TEST_F(EveryKindByKeys, InTheInspector) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focusInspectorKind(u"コピー"_s));
    runTable(Host::inspector, [&] { return storedAction(u"コピー"_s); });
}

// Every kind a macro step can hold, in the first step of the starter macro, from its kind list; the
// step read back from the menu store.
TEST_F(EveryKindByKeys, InAMacroStep) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focusInspectorKind(u"全選択してコピー"_s));
    input.chord({key(macTab)});
    ASSERT_TRUE(focused(u"combo box=ステップ 1 の種類"_s)) << "Tab reaches the first step's kind\n" << qPrintable(last);
    runTable(Host::macroStep, [&]() -> std::optional<Action> {
        const std::optional<Action> macro = storedAction(u"全選択してコピー"_s);
        const auto* steps = macro ? macro->as<Action::Macro>() : nullptr;
        return steps && !steps->steps.empty() ? std::optional(steps->steps.front().action) : std::nullopt;
    });
}

// Every kind in the library's action sheet; at the end a text is saved and read back from the
// library's file.
TEST_F(EveryKindByKeys, InTheLibrarySheet) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(clickFound(u"list item=ライブラリ 0"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"アクションを保存"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"text=名前"_s));
    ASSERT_TRUE(focused(u"text=名前"_s)) << qPrintable(last);
    input.chord({key(macA)});
    input.chord({key(macTab)});
    ASSERT_TRUE(focused(u"combo box=種類"_s)) << qPrintable(last);
    // The sheet stores nothing before it is saved: what the keys set is what the reader finds.
    runTable(Host::library, {});
    // Back to テキスト: Space opens the list, Home goes to its first kind and Down to the next.
    typeKeys({{macSpace}, {macHome}, {macDown}, {macReturn}});
    ASSERT_TRUE(focused(u"combo box=種類"_s)) << qPrintable(last);
    input.chord({key(macTab)});
    ASSERT_TRUE(focused(u"text=テキスト"_s)) << qPrintable(last);
    typeKeys({{macA}, {macSpace}, {macB}});
    QString output;
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=テキスト"_s, {u"text=a b"_s}, output)) << qPrintable(output);
    saveScreen(u"sheet-saved"_s);
    ASSERT_TRUE(saveSheetUntil(started, input, [] { return storedLibrary().savedActions.size() == 1; }))
        << qPrintable(started.log());
    const SavedAction saved = storedLibrary().savedActions.front();
    EXPECT_EQ(saved.name(), u"a"_s);
    EXPECT_EQ(saved.value(), Action::text(u"a b"_s));
}

} // namespace every_kind_by_keys_e2e
