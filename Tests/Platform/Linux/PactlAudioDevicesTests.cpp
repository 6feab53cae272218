/*
 * Runs PactlAudioDevices against scripted pactl answers. devices() asks for the sinks and then the
 * sources as JSON, and parse() joins the two listings into one device list; makeDefault() runs a
 * single set-default command and returns a status. A listing that can't be read leaves the list
 * empty and logs a line instead of giving half a result. Apart from the PATH test, each object
 * gets the program's path directly, so these tests don't depend on an installed pactl.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Platform/Fake/FakeProcessRunner.hpp"
#include "Platform/Linux/PactlAudioDevices.hpp"
#include "PactlFixtures.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

const QString pactl = QStringLiteral("/usr/bin/pactl");
const QStringList listSinks{QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("sinks")};
const QStringList listSources{QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("sources")};

// An empty id means that the device lacks that direction, as with a microphone that has no output.
AudioDevice device(const char* name, const char* outputId, const char* inputId) {
    return {QString::fromUtf8(name), QString::fromUtf8(outputId), QString::fromUtf8(inputId)};
}

} // namespace

TEST(PactlAudioDevices, ListsRecordedDevicesJoiningTheDirectionsOfOneCard) {
    FakeProcessRunner runner;
    runner.respond(pactl, listSinks, FakeProcessRunner::exited(0, test::pactl::sinks));
    runner.respond(pactl, listSources, FakeProcessRunner::exited(0, test::pactl::sources));
    PactlAudioDevices audio(runner, pactl);

    // Sinks come first, each with its matching source, then the sources left over. The WH-1000XM4
    // ids end in .1 and .0, so the join can't rest on equal name endings.
    const std::vector<AudioDevice> expected{
        device("Built-in Audio Analog Stereo", "alsa_output.pci-0000_00_1f.3.analog-stereo",
               "alsa_input.pci-0000_00_1f.3.analog-stereo"),
        device("Scarlett 2i2 USB Analog Stereo", "alsa_output.usb-Focusrite_Scarlett_2i2_USB-00.analog-stereo",
               "alsa_input.usb-Focusrite_Scarlett_2i2_USB-00.analog-stereo"),
        device("WH-1000XM4", "bluez_output.AC_80_0A_11_22_33.1", "bluez_input.AC_80_0A_11_22_33.0"),
        device("Yeti Stereo Microphone Analog Stereo", "",
               "alsa_input.usb-Blue_Microphones_Yeti_Stereo_Microphone_REV8-00.analog-stereo"),
    };
    EXPECT_EQ(awaitTask(audio.devices()), expected);
    ASSERT_EQ(runner.calls.size(), 2u);
    // Comparing whole calls also checks that the time limit is passed on.
    EXPECT_EQ(runner.calls[0], (FakeProcessRunner::Call{pactl, listSinks, PactlAudioDevices::timeLimit}));
    EXPECT_EQ(runner.calls[1], (FakeProcessRunner::Call{pactl, listSources, PactlAudioDevices::timeLimit}));
}

TEST(PactlAudioDevices, JoinsOnlyASinkAndASourceOfTheSameCardAndDescription) {
    // PulseAudio's own server names the card by "alsa.card"; nodes without a card stay apart.
    const QByteArray sinks = R"([
        {"name":"alsa_output.pci.analog-stereo","description":"Built-in Audio","properties":{"alsa.card":"0"}},
        {"name":"null","description":"Dummy Output","monitor_source":"null.monitor","properties":{}}
    ])";
    // The microphone shares its description with the built-in sink but is on card 1, not 0, so it
    // stays apart. Two entries are dropped as monitors: one for its non-null monitor_source, the
    // other for its device.class alone. "source.virtual" matches the dummy sink's description, but
    // neither has a card, so they aren't joined. The nameless object and the bare 5 are skipped
    // without spoiling the rest.
    const QByteArray sources = R"([
        {"name":"alsa_input.usb-mic","description":"Built-in Audio","monitor_source":null,"properties":{"alsa.card":"1"}},
        {"name":"null.monitor","description":"Monitor of Dummy Output","monitor_source":"null","properties":{}},
        {"name":"alsa_output.pci.analog-stereo.monitor","description":"Monitor","monitor_source":null,
         "properties":{"alsa.card":"0","device.class":"monitor"}},
        {"name":"source.virtual","description":"Dummy Output","monitor_source":null,"properties":{}},
        {"name":"alsa_input.pci.analog-stereo","description":"Built-in Audio","properties":{"alsa.card":"0"}},
        {"description":"without a name"},
        5
    ])";
    // The sink "null" is kept although it has a monitor_source: that field marks a monitor only
    // among sources.
    const std::vector<AudioDevice> expected{
        device("Built-in Audio", "alsa_output.pci.analog-stereo", "alsa_input.pci.analog-stereo"),
        device("Dummy Output", "null", ""),
        device("Built-in Audio", "", "alsa_input.usb-mic"),
        device("Dummy Output", "", "source.virtual"),
    };
    EXPECT_EQ(PactlAudioDevices::parse(sinks, sources), expected);
}

TEST(PactlAudioDevices, AnUnreadableListingGivesNoDevicesAndOneLogLine) {
    struct Case {
        const char* what;
        ProcessResult sinks;
        ProcessResult sources;
    };
    const auto good = FakeProcessRunner::exited(0, test::pactl::sinks);
    // In each case one listing is good and the other fails, so an empty result shows that the good
    // half isn't returned alone.
    const std::vector<Case> cases{
        {"sinks: not started", ProcessResult{}, good},
        {"sinks: non-zero exit (pactl without JSON output)", FakeProcessRunner::exited(1, {}, "pactl: unrecognized option"), good},
        {"sources: timed out", good, FakeProcessRunner::timedOut()},
        {"sources: not JSON", good, FakeProcessRunner::exited(0, "Source #48\n\tState: SUSPENDED\n")},
        {"sources: not an array", good, FakeProcessRunner::exited(0, R"({"sources":[]})")},
        {"sources: invalid UTF-8", good, FakeProcessRunner::exited(0, "[{\"name\":\"\xff\"}]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProcessRunner runner;
        runner.respond(pactl, listSinks, c.sinks);
        runner.respond(pactl, listSources, c.sources);
        PactlAudioDevices audio(runner, pactl);
        LogCapture log;
        EXPECT_TRUE(awaitTask(audio.devices()).empty());
        // One line even when the sinks fail first: a failure isn't reported again for the sources.
        EXPECT_EQ(log.entries().size(), 1u);
    }
}

TEST(PactlAudioDevices, WithoutPactlInPathNothingRuns) {
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced before the object is built and restored only after both calls, so the
    // lookup meets the changed value whenever it happens. The variable belongs to the whole
    // process, and later tests need the old one.
    qputenv("PATH", test::TemporaryXdgFolders::root().toUtf8());
    FakeProcessRunner runner;
    PactlAudioDevices audio(runner);
    LogCapture log;
    EXPECT_TRUE(awaitTask(audio.devices()).empty());
    EXPECT_EQ(awaitTask(audio.makeDefault(QStringLiteral("sink"), AudioDirection::output)), -1);
    qputenv("PATH", path);
    EXPECT_TRUE(runner.calls.empty());
    // One line for each of the two calls.
    EXPECT_EQ(log.entries().size(), 2u);
}

TEST(PactlAudioDevices, SetsTheDefaultWithTheDeviceNameAsOneArgument) {
    struct Case {
        AudioDirection direction;
        QString id;
        std::optional<ProcessResult> result; // absent: pactl must not run
        int status;
    };
    // Shell syntax in an id must reach pactl as plain text in a single argument, with nothing
    // split or expanded.
    const QString odd = QStringLiteral("sink with spaces; $(rm -rf ~)");
    // pactl's own exit code is passed through, here 0 or 1. The status is -1 where there is no
    // usable code: a timeout, a crash, a failed start, or an id refused beforehand. "--help" is
    // refused because pactl would read it as an option, and an empty id names no device.
    const std::vector<Case> cases{
        {AudioDirection::output, QStringLiteral("bluez_output.AC_80_0A_11_22_33.1"), FakeProcessRunner::exited(0), 0},
        {AudioDirection::input, QStringLiteral("alsa_input.usb-mic"), FakeProcessRunner::exited(0), 0},
        {AudioDirection::output, odd, FakeProcessRunner::exited(0), 0},
        {AudioDirection::output, QStringLiteral("gone"), FakeProcessRunner::exited(1, {}, "Failure: No such entity"), 1},
        {AudioDirection::input, QStringLiteral("slow"), FakeProcessRunner::timedOut(), -1},
        {AudioDirection::input, QStringLiteral("crashing"), ProcessResult{true, -1, false, false, {}, {}, false}, -1},
        {AudioDirection::output, QStringLiteral("unstartable"), ProcessResult{}, -1},
        {AudioDirection::output, QStringLiteral("--help"), std::nullopt, -1},
        {AudioDirection::output, QString(), std::nullopt, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        FakeProcessRunner runner;
        const QString command = c.direction == AudioDirection::output ? QStringLiteral("set-default-sink")
                                                                      : QStringLiteral("set-default-source");
        if (c.result) {
            runner.respond(pactl, {command, c.id}, *c.result);
        }
        PactlAudioDevices audio(runner, pactl);
        EXPECT_EQ(awaitTask(audio.makeDefault(c.id, c.direction)), c.status);
        if (c.result) {
            ASSERT_EQ(runner.calls.size(), 1u);
            EXPECT_EQ(runner.calls[0].arguments, (QStringList{command, c.id}));
        } else {
            // A status of -1 could also come from a failed run, so the empty call list is what
            // proves the refusal came first.
            EXPECT_TRUE(runner.calls.empty());
        }
    }
}
