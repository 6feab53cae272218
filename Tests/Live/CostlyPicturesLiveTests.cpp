#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/RingItemIcons.hpp"

#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/CostlyPictures.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include <sched.h>
#include <xcb/xcb.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace costly_pictures_live {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

// Asks a window whether its program answers, as a window manager does (_NET_WM_PING): the answer
// comes from the program's main thread. How long it took, or nothing within `timeoutMs`.
std::optional<qint64> pingTime(live::OtherClient& client, xcb_window_t window, quint32 stamp, int timeoutMs = 20000) {
    xcb_connection_t* c = client.xcb();
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The answer is sent to the root window for those that watch its structure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, client.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = stamp;
    event.data.data32[2] = window;
    QElapsedTimer asked;
    asked.start();
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    bool answered = false;
    live::waitUntil(
        [&] {
            while (xcb_generic_event_t* next = xcb_poll_for_event(c)) {
                if ((next->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(next);
                    answered = answered || (message->type == protocols && message->data.data32[0] == ping &&
                                            message->data.data32[1] == stamp);
                }
                free(next);
            }
            return answered;
        },
        timeoutMs);
    if (!answered) {
        return std::nullopt;
    }
    return asked.elapsed();
}

// The program's only managed window (Settings).
std::optional<xcb_window_t> windowOf(EwmhWindowSystem& windows, qint64 pid) {
    for (const WindowInfo& window : windows.clientWindows()) {
        if (window.pid && *window.pid == pid) {
            return xcb_window_t(window.id);
        }
    }
    return std::nullopt;
}

// The processes started while it lives see two processors, as the machines the program runs on
// often have: the toolkit's own pool then has two threads.
class TwoProcessors {
public:
    TwoProcessors() {
        sched_getaffinity(0, sizeof(m_before), &m_before);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof(two), &two);
    }
    ~TwoProcessors() { sched_setaffinity(0, sizeof(m_before), &m_before); }
    TwoProcessors(const TwoProcessors&) = delete;
    TwoProcessors& operator=(const TwoProcessors&) = delete;

private:
    cpu_set_t m_before{};
};

} // namespace costly_pictures_live

using namespace costly_pictures_live;

// Item icons that state little and cost much, all small files: a PNG stating 64 x 64 whose stream
// inflates to 3.6 GB, a progressive JPEG of 22 kB stating 8,192 x 8,192 whose last scan comes 2,000
// times, an ICO of 97 kB whose 256 x 256 entry holds a PNG of 5,000 x 5,000. On two processors the
// program gets ready, a second launch opens Settings, the hotkey opens the ring, Settings answers
// within a second all along, and SIGTERM ends the program within two seconds, with status 0.
TEST(CostlyPicturesLive, PicturesThatStateLittleAndCostMuchHoldNeitherSettingsNorTheRingNorSigterm) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    const QString icons = qEnvironmentVariable("XDG_DATA_HOME") + u"/Tessarune/Icons/"_s;
    ASSERT_NO_FATAL_FAILURE(live::makeStarterMenus());
    const QByteArray pictures[] = {
        test::pngInflatingTo(64, 64, qint64(3600) * 1000 * 1000),
        test::progressiveJpegRepeatingItsLastScan({8192, 8192}, 2000),
        test::icoHolding(test::pngOf(5000, 5000)),
    };
    const QString names[] = {u"inflating.png"_s, u"scans.jpg"_s, u"holding.ico"_s};
    std::vector<LurelIcon> itemIcons;
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(pictures[i].isEmpty()) << qPrintable(names[i]);
        ASSERT_LT(pictures[i].size(), 10 * 1000 * 1000) << qPrintable(names[i]);
        test::writeFile(icons + names[i], pictures[i]);
        itemIcons.push_back(LurelIcon::image(names[i]));
    }
    ASSERT_NO_FATAL_FAILURE(live::setRingItemIcons(itemIcons));

    std::optional<TwoProcessors> twoProcessors(std::in_place);
    live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
    twoProcessors.reset();
    ASSERT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
    const qint64 pid = running.process().processId();

    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    live::OtherClient input;
    EXPECT_TRUE(running.launchAgain()) << "a second launch was not heard";
    ASSERT_TRUE(live::waitUntil([&] { return windowOf(windows, pid).has_value(); })) << "the Settings window";
    const xcb_window_t settings = *windowOf(windows, pid);
    const auto answersWithinASecond = [&](const char* when, quint32 stamp) {
        const std::optional<qint64> took = pingTime(input, settings, stamp);
        RecordProperty(std::string("ping_ms_") + when, took ? int(*took) : -1);
        EXPECT_TRUE(took && *took <= 1000) << "Settings did not answer within a second " << when << ": "
                                           << (took ? std::to_string(*took) + " ms" : std::string("no answer"));
    };
    answersWithinASecond("once shown", 1);

    live::tapRingHotkey(input);
    EXPECT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
        << "the ring did not open\n" << qPrintable(running.log());
    answersWithinASecond("with the ring open", 2);
    live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/costly-pictures-ring.png"_s);

    QElapsedTimer ending;
    ending.start();
    running.process().terminate();
    EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }, 2000))
        << "SIGTERM did not end it within two seconds\n" << qPrintable(running.log());
    RecordProperty("sigterm_ms", int(ending.elapsed()));
    EXPECT_TRUE(running.waitForExit());
    EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
}

namespace costly_pictures_live {

// How many pixels of `image` are within a few levels of `colour` on every channel.
int pixelsNear(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor at = image.pixelColor(x, y);
            count += std::abs(at.red() - colour.red()) <= 12 && std::abs(at.green() - colour.green()) <= 12 &&
                     std::abs(at.blue() - colour.blue()) <= 12;
        }
    }
    return count;
}

} // namespace costly_pictures_live

// A photo of 12 megapixels as phones and cameras write it (progressive, its colour halved both ways)
// as an item icon: the ring draws it, in its own colour, rather than the fallback of an unreadable
// picture.
TEST(CostlyPicturesLive, APhonesProgressivePhotoIsDrawnInTheRing) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    ASSERT_NO_FATAL_FAILURE(live::makeStarterMenus());
    const QByteArray photo = test::jpegOf({4000, 3000}, true);
    ASSERT_FALSE(photo.isEmpty());
    test::writeFile(qEnvironmentVariable("XDG_DATA_HOME") + u"/Tessarune/Icons/photo.jpg"_s, photo);
    ASSERT_NO_FATAL_FAILURE(live::setRingItemIcons({LurelIcon::image(u"photo.jpg"_s)}));

    live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
    live::OtherClient input;
    live::tapRingHotkey(input);
    ASSERT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
        << "the ring did not open\n" << qPrintable(running.log());
    const auto screen = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
    // The photo's colour, which nothing else on the screen has: the icon is in once it shows.
    EXPECT_TRUE(live::waitUntil([&] { return pixelsNear(screen(), QColor(40, 120, 200)) >= 100; }))
        << "the photo was not drawn\n" << qPrintable(running.log());
    screen().save(test::artifactsDir() + u"/costly-pictures-photo.png"_s);
    EXPECT_FALSE(running.log().contains(u"cannot be read"_s)) << qPrintable(running.log());

    running.process().terminate();
    EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }))
        << qPrintable(running.log());
    EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
}
