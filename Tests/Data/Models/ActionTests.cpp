#include "Data/Models/Action.hpp"
#include "Data/Models/CapturedTarget.hpp"
#include "Data/Models/PostTarget.hpp"
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

const QUuid menuID = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

JsonValue json(const char* text) {
    return JsonValue::parse(text);
}

Action read(const JsonValue& value) {
    return Action::fromJson(JsonReader(value));
}

struct WrittenForm {
    const char* name;
    Action action;
    const char* json;
};

} // namespace

TEST(Action, WritesTheStoredFormOfEveryKindAndReadsItBack) {
    const std::vector<WrittenForm> cases = {
        {"command-shift-space", Action::keystroke(KeyCombo(49, 0x120000)),
         R"({"keystroke":{"_0":{"keyCode":49,"modifiersRaw":1179648}}})"},
        {"empty keystroke", Action::emptyKeystroke(), R"({"keystroke":{"_0":{"keyCode":0,"modifiersRaw":0}}})"},
        {"text", Action::text(QStringLiteral("こんにちは")), R"({"text":{"_0":"こんにちは"}})"},
        {"url", Action::urlOpen(QStringLiteral("https://example.com/a?b=c")),
         R"({"urlOpen":{"_0":"https://example.com/a?b=c"}})"},
        {"app", Action::appLaunch(QStringLiteral("com.apple.Safari")), R"({"appLaunch":{"bundleID":"com.apple.Safari"}})"},
        {"sub-menu", Action::openMenu(menuID), R"({"openMenu":{"menuID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})"},
        {"left half", Action::windowManagement(WindowOp::leftHalf), R"({"windowManagement":{"_0":"leftHalf"}})"},
        {"lock screen", Action::systemAction(SystemOp::lockScreen), R"({"systemAction":{"_0":"lockScreen"}})"},
        {"macro",
         Action::macro({MacroStep{Action::keystroke(KeyCombo(8, 0x100000)), 0},
                        MacroStep{Action::text(QStringLiteral("x")), 200}}),
         R"({"macro":{"_0":[{"action":{"keystroke":{"_0":{"keyCode":8,"modifiersRaw":1048576}}},"delayMS":0},)"
         R"({"action":{"text":{"_0":"x"}},"delayMS":200}]}})"},
        {"empty macro", Action::macro({}), R"({"macro":{"_0":[]}})"},
        {"open ring", Action::openRing(), R"({"openRing":null})"},
        {"connect device",
         Action::deviceControl(DeviceControlSpec{QStringLiteral("Buds"), QStringLiteral("AA-BB"), DeviceOp::connect}),
         R"({"deviceControl":{"_0":{"btAddress":"AA-BB","name":"Buds","op":"connect"}}})"},
        {"route output",
         Action::deviceControl(DeviceControlSpec{QStringLiteral("Speakers"), std::nullopt, DeviceOp::routeOutput}),
         R"({"deviceControl":{"_0":{"name":"Speakers","op":"routeOutput"}}})"},
        {"shortcut", Action::runShortcut(QStringLiteral("Resize"), false),
         R"({"runShortcut":{"name":"Resize","passClipboard":false}})"},
        {"wifi", Action::wifiConnect(QStringLiteral("Home")), R"({"wifiConnect":{"ssid":"Home"}})"},
        {"shortcut folder", Action::openShortcutFolder(QStringLiteral("Work")),
         R"({"openShortcutFolder":{"folder":"Work"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.action.toJson(), json(c.json));
        EXPECT_EQ(read(json(c.json)), c.action);
    }
}

TEST(Action, EqualityAndHashingCoverKindAndPayload) {
    const std::vector<Action> distinct = {
        Action::emptyKeystroke(),
        Action::keystroke(KeyCombo(0, 0x100000)),
        Action::text(QString()),
        Action::urlOpen(QStringLiteral("a")),
        Action::macro({}),
        Action::macro({MacroStep{Action::openRing(), 0}}),
        Action::macro({MacroStep{Action::openRing(), 1}}),
        Action::openRing(),
        Action::runShortcut(QStringLiteral("a"), false),
        Action::runShortcut(QStringLiteral("a"), true),
    };
    for (size_t i = 0; i < distinct.size(); ++i) {
        for (size_t j = 0; j < distinct.size(); ++j) {
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " vs " << j;
        }
        const Action copy = distinct[i];
        EXPECT_EQ(qHash(copy, 7), qHash(distinct[i], 7));
    }
    EXPECT_TRUE(Action::emptyKeystroke().isEmptyKeystroke());
    EXPECT_FALSE(Action::keystroke(KeyCombo(0, 0x100000)).isEmptyKeystroke());
}

TEST(PostTarget, CodesBothCases) {
    EXPECT_EQ(PostTarget::frontmost().toJson(), json(R"({"frontmost":{}})"));
    EXPECT_EQ(PostTarget::bundleID(QStringLiteral("org.x")).toJson(), json(R"({"bundleID":{"_0":"org.x"}})"));
    EXPECT_EQ(PostTarget::fromJson(JsonReader(json(R"({"frontmost":{"ignored":1}})"))), PostTarget::frontmost());
    EXPECT_EQ(PostTarget::fromJson(JsonReader(json(R"({"bundleID":{"_0":"org.x"}})"))),
              PostTarget::bundleID(QStringLiteral("org.x")));
    for (const char* bad : {R"({})", R"({"frontmost":{},"bundleID":{"_0":"a"}})", R"({"other":{}})"}) {
        try {
            PostTarget::fromJson(JsonReader(json(bad)));
            ADD_FAILURE() << bad;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid number of keys found, expected one."));
        }
    }
    EXPECT_NE(qHash(PostTarget::frontmost()), qHash(PostTarget::bundleID(QString())));
    EXPECT_NE((CapturedTarget{1, std::nullopt}), (CapturedTarget{1, QString()}));
}

TEST(Operations, ListEveryCaseInOrderAndMatchRawTextExactly) {
    EXPECT_EQ(allCases<WindowOp>().size(), 14u);
    EXPECT_EQ(allCases<WindowOp>().back(), WindowOp::nextDisplay);
    EXPECT_EQ(toText(WindowOp::centerThird), u"centerThird"_qs);
    EXPECT_EQ(allCases<SystemOp>(), (std::vector<SystemOp>{SystemOp::sleep, SystemOp::lockScreen, SystemOp::screensaver,
                                                            SystemOp::emptyTrash, SystemOp::logout, SystemOp::muteToggle,
                                                            SystemOp::darkModeToggle, SystemOp::keepAwakeToggle}));
    EXPECT_EQ(allCases<DeviceOp>().size(), 6u);
    EXPECT_EQ(enumFromText<WindowOp>(u"leftHalf"_qs), WindowOp::leftHalf);
    EXPECT_EQ(enumFromText<WindowOp>(u"LeftHalf"_qs), std::nullopt);
    EXPECT_EQ(enumFromText<WindowOp>(u"lefthalf"_qs), std::nullopt);
    EXPECT_EQ(enumFromText<DeviceOp>(u"routeoutput"_qs), std::nullopt);
}

TEST(DeviceControlSpec, OnlyAudioRoutingNeedsNoBluetoothAddress) {
    for (DeviceOp op : allCases<DeviceOp>()) {
        const bool routing = op == DeviceOp::routeOutput || op == DeviceOp::routeInput;
        EXPECT_EQ((DeviceControlSpec{u"d"_qs, std::nullopt, op}.requiresBTAddress()), !routing) << toText(op).toStdString();
        EXPECT_EQ((DeviceControlSpec{u"d"_qs, u"AA"_qs, op}.requiresBTAddress()), !routing);
    }
    EXPECT_NE((DeviceControlSpec{u"d"_qs, std::nullopt, DeviceOp::connect}),
              (DeviceControlSpec{u"d"_qs, QString(), DeviceOp::connect}));
}

TEST(MacroStep, RefusesExactlyTheKindsTheRingCarriesOutAndNestedMacros) {
    const std::vector<Action> oneOfEach = {
        Action::emptyKeystroke(),
        Action::text(u"t"_qs),
        Action::urlOpen(u"https://a"_qs),
        Action::appLaunch(u"a"_qs),
        Action::openMenu(menuID),
        Action::windowManagement(WindowOp::center),
        Action::systemAction(SystemOp::sleep),
        Action::macro({}),
        Action::openRing(),
        Action::deviceControl(DeviceControlSpec{u"d"_qs, std::nullopt, DeviceOp::toggle}),
        Action::runShortcut(u"s"_qs, true),
        Action::wifiConnect(u"w"_qs),
        Action::openShortcutFolder(u"f"_qs),
    };
    ASSERT_EQ(oneOfEach.size(), allCases<Action::Kind>().size());
    for (size_t i = 0; i < oneOfEach.size(); ++i) {
        const Action::Kind kind = oneOfEach[i].kind();
        EXPECT_EQ(caseIndex(kind), i);
        const bool refused = kind == Action::Kind::openMenu || kind == Action::Kind::macro ||
                             kind == Action::Kind::openShortcutFolder || kind == Action::Kind::openRing;
        EXPECT_EQ(MacroStep::isAllowed(oneOfEach[i]), !refused) << toText(kind).toStdString();
    }
}
