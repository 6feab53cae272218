/*
 * Feeds small JSON documents to the action decoder and pins down how each one ends. Some unusable
 * documents become the empty keystroke and leave one critical log line, others throw a DecodeError
 * with a kind and a key path and log nothing, and tolerated variants read silently. The tests
 * share a helper that parses the text and decodes the result, while a LogCapture created before
 * the read records what was logged. Inside a macro a fallback replaces one step, while an error
 * ends the whole read.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Models/Action.hpp"
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Keeps the parsed value in a local, so it is still there while fromJson walks it through the
// reader. An exception from either step passes to the caller, which the refusal test relies on.
Action read(const std::string& text) {
    const JsonValue value = JsonValue::parse(text);
    return Action::fromJson(JsonReader(value));
}

// Compared with the logged message as a whole, dash and spacing included, so a rewording in the
// decoder has to be repeated here.
const QString noCaseKey = u"Action decode: no recognizable case key — falling back to empty keystroke"_qs;
const QString modeSwitch = u"Action decode: legacy modeSwitch tag dropped — falling back to empty keystroke"_qs;
const QString unreadableDevice = u"Action decode: unreadable DeviceControlSpec — falling back to empty keystroke"_qs;

} // namespace

TEST(ActionReader, FallsBackToTheEmptyKeystrokeWithOneErrorLine) {
    // The modeSwitch rows differ only in payload and expect the same line, so the payload plays no
    // part. Names are matched by exact case: "LeftHalf" and "lefthalf" are both unknown. The raw
    // "reboot %1" must reach the log unchanged, which a later arg() call on the finished message
    // would spoil by filling in the %1. For deviceControl, whatever is wrong inside the object
    // gives one common line; a payload that is no object is an error instead, as the next test
    // shows.
    const struct {
        const char* json;
        QString line;
    } cases[] = {
        {R"({})", noCaseKey},
        {R"({"unknownKind":{"_0":1},"other":null})", noCaseKey},
        {R"({"modeSwitch":null})", modeSwitch},
        {R"({"modeSwitch":{}})", modeSwitch},
        {R"({"modeSwitch":[1,2]})", modeSwitch},
        {R"({"windowManagement":{"_0":"LeftHalf"}})",
         u"Action decode: unknown WindowOp raw 'LeftHalf' — falling back to empty keystroke"_qs},
        {R"({"windowManagement":{"_0":"lefthalf"}})",
         u"Action decode: unknown WindowOp raw 'lefthalf' — falling back to empty keystroke"_qs},
        {R"({"systemAction":{"_0":"reboot %1"}})",
         u"Action decode: unknown SystemOp raw 'reboot %1' — falling back to empty keystroke"_qs},
        {R"({"deviceControl":{}})", unreadableDevice},
        {R"({"deviceControl":{"_0":null}})", unreadableDevice},
        {R"({"deviceControl":{"_0":"Buds"}})", unreadableDevice},
        {R"({"deviceControl":{"_0":{"name":"Buds","op":"explode"}}})", unreadableDevice},
        {R"({"deviceControl":{"_0":{"name":"Buds","op":"Connect"}}})", unreadableDevice},
        {R"({"deviceControl":{"_0":{"op":"connect"}}})", unreadableDevice},
        {R"({"deviceControl":{"_0":{"name":7,"op":"connect"}}})", unreadableDevice},
        {R"({"deviceControl":{"_0":{"name":"Buds","btAddress":5,"op":"connect"}}})", unreadableDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh capture for each row, so the count of one below covers this read alone.
        LogCapture log;
        EXPECT_TRUE(read(c.json).isEmptyKeystroke());
        const auto entries = log.entries();
        // Asserted, not expected, because entries[0] is read next and an empty list has no such
        // element.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.line);
        EXPECT_EQ(entries[0].type, QtCriticalMsg);
        EXPECT_TRUE(log.contains(c.line, u"app"_qs));
    }
}

// Separates four refusals: typeMismatch for a value of the wrong JSON type, valueNotFound for
// null, keyNotFound for an absent key, and dataCorrupted for a value of the right type that can't
// be used. The path names the absent key itself, as in "keystroke._0", and is empty when the
// document's root is at fault.
TEST(ActionReader, RefusesWhatIsNotTheStoredForm) {
    using Kind = DecodeError::Kind;
    // The numbers sit just outside their ranges: 65536 is one more than 16 bits hold,
    // 18446744073709551616 is 2^64, and 9223372036854775808 is 2^63, one above the largest
    // int64_t. A fraction such as 1.5 counts as corrupted, while the string "1" is a type
    // mismatch. Array positions count from zero, so "macro._0[1].action.text._0" points into the
    // second step. The menuID in braces is refused although QUuid::fromString would take it.
    const struct {
        const char* json;
        Kind kind;
        const char* path;
    } cases[] = {
        {R"("keystroke")", Kind::typeMismatch, ""},
        {R"([{"openRing":null}])", Kind::typeMismatch, ""},
        {R"(null)", Kind::valueNotFound, ""},
        {R"({"keystroke":null})", Kind::valueNotFound, "keystroke"},
        {R"({"keystroke":{}})", Kind::keyNotFound, "keystroke._0"},
        {R"({"keystroke":[]})", Kind::typeMismatch, "keystroke"},
        {R"({"deviceControl":5})", Kind::typeMismatch, "deviceControl"},
        {R"({"deviceControl":"Buds"})", Kind::typeMismatch, "deviceControl"},
        {R"({"deviceControl":null})", Kind::valueNotFound, "deviceControl"},
        {R"({"keystroke":{"_0":{"keyCode":65536,"modifiersRaw":0}}})", Kind::dataCorrupted, "keystroke._0.keyCode"},
        {R"({"keystroke":{"_0":{"keyCode":-1,"modifiersRaw":0}}})", Kind::dataCorrupted, "keystroke._0.keyCode"},
        {R"({"keystroke":{"_0":{"keyCode":1.5,"modifiersRaw":0}}})", Kind::dataCorrupted, "keystroke._0.keyCode"},
        {R"({"keystroke":{"_0":{"keyCode":"1","modifiersRaw":0}}})", Kind::typeMismatch, "keystroke._0.keyCode"},
        {R"({"keystroke":{"_0":{"keyCode":1,"modifiersRaw":-1}}})", Kind::dataCorrupted, "keystroke._0.modifiersRaw"},
        {R"({"keystroke":{"_0":{"keyCode":1,"modifiersRaw":18446744073709551616}}})", Kind::dataCorrupted,
         "keystroke._0.modifiersRaw"},
        {R"({"keystroke":{"_0":{"keyCode":1}}})", Kind::keyNotFound, "keystroke._0.modifiersRaw"},
        {R"({"text":{"_0":5}})", Kind::typeMismatch, "text._0"},
        {R"({"text":{"_0":null}})", Kind::valueNotFound, "text._0"},
        {R"({"urlOpen":{"_0":""}})", Kind::dataCorrupted, "urlOpen._0"},
        {R"({"urlOpen":{"_0":"http://exa mple.com"}})", Kind::dataCorrupted, "urlOpen._0"},
        {R"({"urlOpen":{"_0":"http://[::1"}})", Kind::dataCorrupted, "urlOpen._0"},
        {R"({"urlOpen":{"_0":{}}})", Kind::typeMismatch, "urlOpen._0"},
        {R"({"appLaunch":{"bundleID":true}})", Kind::typeMismatch, "appLaunch.bundleID"},
        {R"({"appLaunch":{"_0":"com.x"}})", Kind::keyNotFound, "appLaunch.bundleID"},
        {R"({"openMenu":{"menuID":"not-a-uuid"}})", Kind::dataCorrupted, "openMenu.menuID"},
        {R"({"openMenu":{"menuID":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"}})", Kind::dataCorrupted,
         "openMenu.menuID"},
        {R"({"openMenu":{"menuID":42}})", Kind::typeMismatch, "openMenu.menuID"},
        {R"({"windowManagement":{"_0":3}})", Kind::typeMismatch, "windowManagement._0"},
        {R"({"windowManagement":{}})", Kind::keyNotFound, "windowManagement._0"},
        {R"({"systemAction":{"_0":null}})", Kind::valueNotFound, "systemAction._0"},
        {R"({"macro":{"_0":{}}})", Kind::typeMismatch, "macro._0"},
        {R"({"macro":{"_0":[{"action":{"openRing":null},"delayMS":0},{"action":{"text":{}},"delayMS":0}]}})",
         Kind::keyNotFound, "macro._0[1].action.text._0"},
        {R"({"macro":{"_0":[{"action":{"openRing":null},"delayMS":1.5}]}})", Kind::dataCorrupted,
         "macro._0[0].delayMS"},
        {R"({"macro":{"_0":[{"action":{"openRing":null},"delayMS":9223372036854775808}]}})", Kind::dataCorrupted,
         "macro._0[0].delayMS"},
        {R"({"macro":{"_0":[{"delayMS":0}]}})", Kind::keyNotFound, "macro._0[0].action"},
        {R"({"runShortcut":{"name":"a","passClipboard":"yes"}})", Kind::typeMismatch, "runShortcut.passClipboard"},
        {R"({"runShortcut":{"passClipboard":true}})", Kind::keyNotFound, "runShortcut.name"},
        {R"({"wifiConnect":{"ssid":[]}})", Kind::typeMismatch, "wifiConnect.ssid"},
        {R"({"openShortcutFolder":{}})", Kind::keyNotFound, "openShortcutFolder.folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        try {
            read(c.json);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining rows still run.
            ADD_FAILURE() << "read without error";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.pathText(), QString::fromUtf8(c.path));
        }
        // A refusal reports itself through the exception alone; a log line here would mean the
        // decoder had also taken the fallback route.
        EXPECT_TRUE(log.entries().empty());
    }
}

TEST(ActionReader, AcceptsTheToleratedForms) {
    LogCapture log;
    // The payload of openRing is ignored whatever its type, unlike that of keystroke, where null
    // or an array is refused.
    for (const char* json : {R"({"openRing":null})", R"({"openRing":{}})", R"({"openRing":5})"}) {
        EXPECT_EQ(read(json), Action::openRing()) << json;
    }
    // passClipboard may be absent or null and then reads as false. Tolerance ends there: the
    // string "yes" is a type mismatch in the refusal table.
    EXPECT_EQ(read(R"({"runShortcut":{"name":"Resize"}})"), Action::runShortcut(u"Resize"_qs, false));
    EXPECT_EQ(read(R"({"runShortcut":{"name":"Resize","passClipboard":null}})"),
              Action::runShortcut(u"Resize"_qs, false));
    EXPECT_EQ(read(R"({"runShortcut":{"name":"Resize","passClipboard":true}})"),
              Action::runShortcut(u"Resize"_qs, true));
    // Unknown keys are skipped both beside the case key and inside its payload.
    EXPECT_EQ(read(R"({"zzz":1,"text":{"_0":"hi","extra":true},"aaa":{}})"), Action::text(u"hi"_qs));
    EXPECT_EQ(read(R"({"openMenu":{"menuID":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}})"),
              Action::openMenu(QUuid::fromString(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs)));
    // Relative and scheme-only texts parse as URLs and are kept exactly.
    EXPECT_EQ(read(R"({"urlOpen":{"_0":"HTTPS://Example.com/%7e"}})"), Action::urlOpen(u"HTTPS://Example.com/%7e"_qs));
    EXPECT_EQ(read(R"({"urlOpen":{"_0":"docs/index.html"}})"), Action::urlOpen(u"docs/index.html"_qs));
    EXPECT_TRUE(log.entries().empty());

    // Several recognised keys: the first in kind order wins, the retired mode switch last.
    EXPECT_EQ(read(R"({"wifiConnect":{"ssid":"a"},"text":{"_0":"b"}})"), Action::text(u"b"_qs));
    // The winner stands second in the document here, and also comes later in the alphabet, so
    // neither order can be what decides.
    EXPECT_EQ(read(R"({"modeSwitch":{},"openRing":null})"), Action::openRing());
}

TEST(ActionReader, AFallbackInsideAMacroKeepsTheMacro) {
    LogCapture log;
    // The unknown window operation costs only its own step: the macro keeps both steps in order,
    // and the replaced one keeps its delay of 50.
    const Action action = read(
        R"({"macro":{"_0":[{"action":{"text":{"_0":"a"}},"delayMS":0},)"
        R"({"action":{"windowManagement":{"_0":"leftQuarter"}},"delayMS":50}]}})");
    EXPECT_EQ(action, Action::macro({MacroStep{Action::text(u"a"_qs), 0}, MacroStep{Action::emptyKeystroke(), 50}}));
    EXPECT_EQ(log.count(u"Action decode: unknown WindowOp raw 'leftQuarter' — falling back to empty keystroke"_qs,
                        u"app"_qs),
              1);
}

TEST(ActionReader, NestedMacrosRoundTripAndRunawayNestingDropsOnlyTheTooDeepStep) {
    Action nested = Action::deviceControl(DeviceControlSpec{u"Buds"_qs, std::nullopt, DeviceOp::routeInput});
    // Wraps the device action in eight macros whose values vary by level, so that swapped or lost
    // steps show. The last pass, depth 7, gives a sibling delay of -7 with the flag false, and a
    // delay of 7000 on the nested macro.
    for (int depth = 0; depth < 8; ++depth) {
        nested = Action::macro({MacroStep{Action::runShortcut(u"s"_qs, depth % 2 == 0), -depth},
                                MacroStep{nested, int64_t(depth) * 1000}});
    }
    const JsonValue written = nested.toJson();
    EXPECT_EQ(Action::fromJson(JsonReader(written)), nested);
    EXPECT_EQ(qHash(Action::fromJson(JsonReader(written))), qHash(nested));

    // An action inside 31 macros reads; a macro as deep as that has its steps dropped: it reads as
    // the logged empty keystroke and the macros around it keep their other steps.
    std::string deep = R"({"openRing":null})";
    // Each pass puts one more macro around the text, so the document grows from the inside out,
    // and the expected action is built the same way.
    for (int depth = 0; depth < 31; ++depth) {
        deep = R"({"macro":{"_0":[{"delayMS":0,"action":)" + deep + "}]}}";
    }
    Action expected = Action::openRing();
    for (int depth = 0; depth < 31; ++depth) {
        expected = Action::macro({MacroStep{expected, 0}});
    }
    EXPECT_EQ(read(deep), expected);
    // Forty macros, each with a sibling step: the sibling of the dropped macro stays too.
    deep = R"({"openRing":null})";
    // Stands for the 32nd macro from the outside, the first that lies inside 31 others, together
    // with everything in it.
    expected = Action::emptyKeystroke();
    for (int depth = 0; depth < 40; ++depth) {
        deep = R"({"macro":{"_0":[{"delayMS":1,"action":{"text":{"_0":"kept"}}},{"delayMS":0,"action":)" + deep + "}]}}";
        // Only the outer 31 macros survive. Of the 40 in the document, the inner 9 collapse into
        // the one empty keystroke, so the expected action is wrapped 31 times and no more.
        if (depth < 31) {
            expected = Action::macro({MacroStep{Action::text(u"kept"_qs), 1}, MacroStep{expected, 0}});
        }
    }
    LogCapture log;
    EXPECT_EQ(read(deep), expected);
    // One line for all nine lost macros: the eight inside the dropped one are not reported
    // separately.
    EXPECT_EQ(log.count(u"Action decode: macros nested too deeply — falling back to empty keystroke"_qs, u"app"_qs), 1);
    // The text step lacks its "_0", so the error is raised one macro down and leaves through the
    // macro being read.
    EXPECT_THROW(read(R"({"macro":{"_0":[{"delayMS":0,"action":{"text":{}}}]}})"), DecodeError);
    EXPECT_NO_THROW(read(R"({"openRing":null})")); // the count is restored after a failure
}
