/*
 * Checks opening links through a fake xdg-open and joining Wi-Fi networks through a fake nmcli,
 * both started as real processes. For links, the text is screened before the tool sees it, and
 * whatever goes wrong ends in the same error carrying the URL. For Wi-Fi, the service first asks
 * nmcli for a device and then names that device when it brings up a saved connection, so a lookup
 * that finds none stops the join. The fake nmcli reads its answers from files on each run, which
 * lets a test change them between calls.
 */
#include "Core/Services/Implementations/URLOpener.hpp"
#include "Core/Services/Implementations/URLOpenerError.hpp"
#include "Core/Services/Implementations/WifiService.hpp"
#include "Core/Services/Implementations/WifiServiceError.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/FakeTool.hpp"

#include "Support/TaskFailure.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeTool;
using test::texts;
using namespace Qt::StringLiterals;

namespace {

std::optional<URLOpenerError> openWith(URLOpener& opener, const QString& url) {
    return test::failureOf<URLOpenerError>(opener.open(url));
}

// nmcli answering from files beside it: <tool>.devices and <tool>.connections are printed for the
// listings, <tool>.up (and its exit status in <tool>.upexit) for joining.
struct WifiRig {
    // "$*" joins the arguments with spaces, so a pattern can compare a whole command line. The
    // pattern for joining begins with a star because options such as --wait 30 come before the
    // word connection. Without an .up file it prints nothing, and without an .upexit file it exits
    // with 0.
    FakeTool nmcli = FakeTool::make(u"nmcli"_s,
                                    "case \"$*\" in\n"
                                    "  '-t -f DEVICE,TYPE device') cat \"$0.devices\";;\n"
                                    "  '-t -f NAME,TYPE connection show') cat \"$0.connections\";;\n"
                                    "  *' connection up '*) cat \"$0.up\" 2>/dev/null; exit \"$(cat \"$0.upexit\" 2>/dev/null || echo 0)\";;\n"
                                    "esac\n");
    // Members are initialised in the order they are declared, so nmcli has to stay above service,
    // which takes its path.
    WifiService service{std::make_shared<QtProcessRunner>(), WifiService::Config{nmcli.path, 10s, 10s}};

    void answer(const char* suffix, const QByteArray& text) const { test::writeFile(nmcli.path + QString::fromUtf8(suffix), text); }

    std::optional<WifiServiceError> connect(const QString& ssid) { return test::failureOf<WifiServiceError>(service.connect(ssid)); }
};

} // namespace

TEST(URLOpener, OnlyTextsWithASchemeReachXdgOpenAsOneArgument) {
    struct Case {
        const char* url;
        bool openable;
        // Differs from openable for links that have a proper scheme but are still refused before
        // xdg-open runs.
        bool opened;
    };
    // A scheme starts with a letter, followed by letters, digits, plus, minus or dot. That rules
    // out 1http, the empty scheme in :nothing, and -n:foo, which the tool could read as an option.
    // The x-apple prefix is recognised in either case.
    const std::vector<Case> cases = {
        {"https://example.com/a b?q=$(id)&x=`y`", true, true},
        {"mailto:someone@example.com", true, true},
        {"x-custom+v1.2:thing", true, true},
        // A macOS settings link has no handler here.
        {"x-apple.systempreferences:com.apple.preference", true, false},
        {"X-Apple-Reminder:x", true, false},
        {"example.com", false, false},
        {"/etc/passwd", false, false},
        {"-n:foo", false, false},
        {"--help", false, false},
        {":nothing", false, false},
        {"1http://x", false, false},
        {"", false, false},
    };
    FakeTool tool = FakeTool::make(u"xdg-open"_s, "exit 0\n");
    URLOpener opener(std::make_shared<QtProcessRunner>(), URLOpener::Config{tool.path, 10s});
    std::vector<QStringList> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QString url = QString::fromUtf8(c.url);
        EXPECT_EQ(URLOpener::isOpenable(url), c.openable);
        EXPECT_EQ(openWith(opener, url), c.opened ? std::nullopt : std::optional(URLOpenerError::openFailed(url)));
        if (c.opened) {
            expected.push_back({url});
        }
    }
    // One comparison at the end covers the order of the calls and shows that the refused texts
    // started nothing. It also shows that spaces, $(id) and backquotes arrive unchanged.
    EXPECT_EQ(tool.calls(), expected);
}

TEST(URLOpener, ATaskXdgOpenCannotDoIsAFailure) {
    const QString url = u"unknown-scheme:x"_s;
    FakeTool failing = FakeTool::make(u"xdg-open"_s, "echo 'no handler' >&2; exit 4\n");
    URLOpener opener(std::make_shared<QtProcessRunner>(), URLOpener::Config{failing.path, 10s});
    // The tool's stderr text does not appear in the error, which is the same for a non-zero exit,
    // a time-out and a missing tool.
    EXPECT_EQ(openWith(opener, url), URLOpenerError::openFailed(url));

    FakeTool hanging = FakeTool::make(u"xdg-open"_s, "exec sleep 30\n");
    URLOpener slow(std::make_shared<QtProcessRunner>(), URLOpener::Config{hanging.path, 300ms});
    EXPECT_EQ(openWith(slow, url), URLOpenerError::openFailed(url));

    URLOpener missing(std::make_shared<QtProcessRunner>(), URLOpener::Config{});
    EXPECT_EQ(openWith(missing, url), URLOpenerError::openFailed(url));
}

// xdg-open ends once the handler runs; the handler then writes on: it must not die of a broken pipe.
TEST(URLOpener, TheHandlerXdgOpenStartedOutlivesTheRun) {
    const QString folder = test::TemporaryXdgFolders::root();
    // The background part waits for the file go, so its writes come after xdg-open has ended. It
    // writes to stdout and stderr before it creates handler; if a closed pipe killed it there,
    // that file would never appear. The initial cd lets the script use plain file names.
    FakeTool tool = FakeTool::make(u"xdg-open"_s, "cd '" + folder.toUtf8() + "'\n"
                                   "( while [ ! -e go ]; do sleep 0.02; done; echo page; echo warning >&2; echo alive > handler ) &\n"
                                   "exit 0\n");
    URLOpener opener(std::make_shared<QtProcessRunner>(), URLOpener::Config{tool.path, 10s});
    EXPECT_EQ(openWith(opener, u"https://example.com"_s), std::nullopt);
    // Released only now, after the run has returned, since an earlier start could let the handler
    // write while the pipes were still open.
    test::writeFile(folder + u"/go"_s, "");
    EXPECT_TRUE(test::spinUntil([&] { return test::readFile(folder + u"/handler"_s) == "alive\n"; }));
}

TEST(WifiService, ReadsNmcliTerseFields) {
    struct Case {
        const char* line;
        QStringList fields;
    };
    // In terse output a backslash protects a colon or another backslash. The third line reads
    // a\\:b without the C++ escaping: the pair stands for one backslash, so the colon after it
    // does separate. Two bare colons give three empty fields, and a lone backslash at the end is
    // kept.
    const std::vector<Case> cases = {
        {"wlan0:wifi", texts({"wlan0", "wifi"})},
        {"Caf\\\\e\\: 5G:802-11-wireless", texts({"Caf\\e: 5G", "802-11-wireless"})},
        {"a\\\\:b", texts({"a\\", "b"})},
        {"::", texts({"", "", ""})},
        {"trailing\\", texts({"trailing\\"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(WifiService::terseFields(QString::fromUtf8(c.line)), c.fields);
    }
    // The first device whose type is exactly wifi wins, so wlan1 is passed over and the type
    // wifi-p2p in the next check does not count.
    EXPECT_EQ(WifiService::wifiDevice(texts({"lo:loopback", "eth0:ethernet", "wlp2s0:wifi", "wlan1:wifi"})), u"wlp2s0"_s);
    EXPECT_EQ(WifiService::wifiDevice(texts({"lo:loopback", "p2p-dev-wlan0:wifi-p2p"})), std::nullopt);
}

TEST(WifiService, JoinsASavedNetworkByNameOnTheWifiDevice) {
    // Success is nmcli's exit status 0, whatever words the network's name puts in its output.
    for (const QString& ssid : {u"My:Net \"x\" $(id); \n2"_s, u"failed-net"_s, u"Error Could Not"_s}) {
        SCOPED_TRACE(ssid.toStdString());
        WifiRig rig;
        rig.answer(".devices", "lo:loopback\neth0:ethernet\nwlan0:wifi\n");
        rig.answer(".up", "Connection '" + ssid.toUtf8()
                              + "' successfully activated (D-Bus active path: /org/freedesktop/NetworkManager/ActiveConnection/3)\n");
        // The names contain words such as failed and Error, and the fake repeats them in its
        // output, so a check that searched the output for such words would fail here.
        EXPECT_EQ(rig.connect(ssid), std::nullopt);
        // The lookup comes first because the join needs its result, wlan0, as ifname. The word id
        // makes nmcli take the next argument as a connection name, not as a UUID or a path.
        const std::vector<QStringList> expected = {
            texts({"-t", "-f", "DEVICE,TYPE", "device"}),
            QStringList{u"--wait"_s, u"30"_s, u"connection"_s, u"up"_s, u"id"_s, ssid, u"ifname"_s, u"wlan0"_s}};
        EXPECT_EQ(rig.nmcli.calls(), expected);
    }
}

TEST(WifiService, ReportsEachWayJoiningFails) {
    struct Case {
        const char* what;
        QByteArray devices;
        QByteArray up;
        int upExit;
        WifiServiceError expected;
    };
    // In the first case the exit status of 0 plays no part, since without a device no join is
    // tried. A join that prints nothing is reported by its status, here "exit 4".
    const std::vector<Case> cases = {
        {"no Wi-Fi device", "eth0:ethernet\n", "", 0, WifiServiceError::interfaceNotFound()},
        {"silent non-zero exit", "wlan0:wifi\n", "", 4, WifiServiceError::connectFailed(u"Home"_s, u"exit 4"_s)},
        {"message trimmed", "wlan0:wifi\n", "Error: Connection activation failed: Secrets were required.\n", 4,
         WifiServiceError::connectFailed(u"Home"_s, u"Error: Connection activation failed: Secrets were required."_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WifiRig rig;
        rig.answer(".devices", c.devices);
        rig.answer(".up", c.up);
        rig.answer(".upexit", QByteArray::number(c.upExit));
        EXPECT_EQ(rig.connect(u"Home"_s), c.expected);
    }

    // A name nmcli could take for an option never reaches it.
    WifiRig rig;
    rig.answer(".devices", "wlan0:wifi\n");
    const auto refused = rig.connect(u"--ask"_s);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind(), WifiServiceError::Kind::connectFailed);
    // A Wi-Fi device is on offer, yet not even the device listing ran, so the name is checked
    // before anything else.
    EXPECT_TRUE(rig.nmcli.calls().empty());

    // Without nmcli no Wi-Fi device is found.
    WifiService bare(std::make_shared<QtProcessRunner>(), WifiService::Config{});
    EXPECT_EQ(test::failureOf<WifiServiceError>(bare.connect(u"Home"_s)), WifiServiceError::interfaceNotFound());
    EXPECT_EQ(awaitTask(bare.knownNetworks()), QStringList());
}

TEST(WifiService, KnownNetworksAreTheSavedWifiConnectionsInNmclisOrder) {
    WifiRig rig;
    rig.answer(".devices", "wlan0:wifi\n");
    rig.answer(".connections", "Office:802-11-wireless\nWired:802-3-ethernet\nCaf\\\\e\\:5G:802-11-wireless\n"
                               "Home:802-11-wireless\nOffice:802-11-wireless\n");
    // Wired is dropped for its type. Office appears twice because two saved connections carry that
    // name, and neither duplicates nor order are changed.
    EXPECT_EQ(awaitTask(rig.service.knownNetworks()), texts({"Office", "Caf\\e:5G", "Home", "Office"}));

    rig.answer(".devices", "eth0:ethernet\n");
    // The saved connections are still in their file, but without a Wi-Fi device the answer is
    // empty.
    EXPECT_EQ(awaitTask(rig.service.knownNetworks()), QStringList());

    rig.answer(".devices", "wlan0:wifi\n");
    // A line that is not UTF-8 is dropped alone.
    rig.answer(".connections", "Home:802-11-wireless\nCaf\351:802-11-wireless\n\377\nOffice:802-11-wireless\n");
    // The bytes \351 and \377 are not valid UTF-8 where they stand and spoil just their own lines,
    // so Home before them and Office after them remain.
    EXPECT_EQ(awaitTask(rig.service.knownNetworks()), texts({"Home", "Office"}));
}
