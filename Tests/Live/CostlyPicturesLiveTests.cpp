#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/RingItemIcons.hpp"

#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/CostlyPictures.hpp"
#include "Support/ProcessStatus.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// The most resident memory process `pid` has had, in KiB; 0 when it cannot be read.
qint64 peakResidentKiB(qint64 pid) {
    return qint64(test::processStatusKiB("VmHWM", QString::number(pid)));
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

// Phones' photos as they write them (progressive, their colour halved both ways) as item icons, one of
// 12 megapixels and one of 20: the ring draws each, in its own colour, rather than the fallback of an
// unreadable picture.
TEST(CostlyPicturesLive, PhonesProgressivePhotosAreDrawnInTheRing) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    ASSERT_NO_FATAL_FAILURE(live::makeStarterMenus());
    const struct {
        QString name;
        QSize size;
        QColor colour;
    } photos[] = {
        {u"photo-12.jpg"_s, {4000, 3000}, QColor(40, 120, 200)},
        {u"photo-20.jpg"_s, {5184, 3888}, QColor(210, 130, 30)},
    };
    std::vector<LurelIcon> itemIcons;
    for (const auto& photo : photos) {
        const QByteArray bytes = test::jpegOf(photo.size, true, photo.colour);
        ASSERT_FALSE(bytes.isEmpty());
        test::writeFile(qEnvironmentVariable("XDG_DATA_HOME") + u"/Tessarune/Icons/"_s + photo.name, bytes);
        itemIcons.push_back(LurelIcon::image(photo.name));
    }
    ASSERT_NO_FATAL_FAILURE(live::setRingItemIcons(itemIcons));

    live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
    live::OtherClient input;
    live::tapRingHotkey(input);
    ASSERT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
        << "the ring did not open\n" << qPrintable(running.log());
    const auto screen = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
    // Each photo's colour, which nothing else on the screen has: the icon is in once it shows.
    for (const auto& photo : photos) {
        EXPECT_TRUE(live::waitUntil([&] { return pixelsNear(screen(), photo.colour) >= 100; }))
            << qPrintable(photo.name) << " was not drawn\n" << qPrintable(running.log());
    }
    screen().save(test::artifactsDir() + u"/costly-pictures-photos.png"_s);
    EXPECT_FALSE(running.log().contains(u"cannot be read"_s)) << qPrintable(running.log());
    RecordProperty("peak_resident_kib", int(peakResidentKiB(running.process().processId())));

    running.process().terminate();
    EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }))
        << qPrintable(running.log());
    EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
}

namespace costly_pictures_live {

// The program started with the first six items of the ring the hotkey opens drawn from `pictures`
// (written under `names`), Settings opened by a second launch and the ring by the hotkey, once
// `read` says every icon is in: the most resident memory it has had by then, in KiB, and in
// `resident` what it has then. The ring is saved as costly-pictures-<the names' first word>-ring.png.
qint64 peakWithSixItemIcons(const std::vector<QByteArray>& pictures, const QString& names,
                            const std::function<bool(live::ProgramUnderTest&)>& read, qint64* resident = nullptr) {
    const QString icons = qEnvironmentVariable("XDG_DATA_HOME") + u"/Tessarune/Icons/"_s;
    std::vector<LurelIcon> itemIcons;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QString name = names.arg(i);
        test::writeFile(icons + name, pictures[i]);
        itemIcons.push_back(LurelIcon::image(name));
    }
    live::setRingItemIcons(itemIcons);
    live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
    EXPECT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
    EXPECT_TRUE(running.launchAgain()) << "a second launch was not heard";
    live::OtherClient input;
    live::tapRingHotkey(input);
    EXPECT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
        << "the ring did not open\n" << qPrintable(running.log());
    EXPECT_TRUE(read(running)) << "the icons were not read\n" << qPrintable(running.log());
    live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/costly-pictures-"_s +
                                                         names.section(u'-', 0, 0) + u"-ring.png"_s);
    const qint64 peak = peakResidentKiB(running.process().processId());
    if (resident) {
        *resident = qint64(test::processStatusKiB("VmRSS", QString::number(running.process().processId())));
    }
    running.process().terminate();
    EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }))
        << qPrintable(running.log());
    EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
    return peak;
}

} // namespace costly_pictures_live

// Six item icons that are JPEGs of a few hundred bytes stating 8,190 x 8,190 whose only scan codes one
// of their components (three of three, three of four), with Settings and the ring open: each is
// refused by its header as a picture whose decode would hold more than 64 MiB, and the program's peak
// memory stays within 64 MiB of the same program drawing six small JPEGs.
TEST(CostlyPicturesLive, SixItemIconsOfJpegsScanningOneComponentStayWithinTheLine) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    ASSERT_NO_FATAL_FAILURE(live::makeStarterMenus());
    const QColor small(210, 130, 30);
    const qint64 reference = peakWithSixItemIcons(std::vector<QByteArray>(6, test::jpegOf({16, 16}, false, small)),
                                                  u"small-%1.jpg"_s, [&](live::ProgramUnderTest&) {
                                                      return live::waitUntil([&] {
                                                          const QImage screen =
                                                              QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                                                          return pixelsNear(screen, small) >= 6 * 150;
                                                      });
                                                  });
    std::vector<QByteArray> scans;
    for (int i = 0; i < 6; ++i) {
        scans.push_back(test::jpegScanningOneComponent(8190, 8190, i < 3 ? 3 : 4));
        ASSERT_LT(scans.back().size(), 1000);
    }
    const QString icons = qEnvironmentVariable("XDG_DATA_HOME") + u"/Tessarune/Icons/"_s;
    const qint64 peak = peakWithSixItemIcons(scans, u"scan-%1.jpg"_s, [&](live::ProgramUnderTest& running) {
        return live::waitUntil([&] {
            const QString log = running.log();
            for (int i = 0; i < 6; ++i) {
                const qsizetype line = log.indexOf(u"Icon file cannot be read: "_s + icons + u"scan-%1.jpg"_s.arg(i));
                if (line < 0 || log.indexOf(u"more than 64 MiB decoded"_s, line) < line) {
                    return false;
                }
            }
            return true;
        });
    });
    RecordProperty("reference_peak_kib", int(reference));
    RecordProperty("peak_kib", int(peak));
    ASSERT_GT(reference, 0) << "the peak memory is read from /proc";
    EXPECT_LE(peak, reference + 64 * 1024) << "peak " << peak / 1024 << " MiB, with six small pictures "
                                           << reference / 1024 << " MiB";
}

// Six item icons that are PNGs of 16 x 16 carrying compressed texts before their pixels (three of
// 62 kB, eight zTXt or iTXt chunks each inflating to 7.9 MB; three of 234 kB, thirty), with Settings
// and the ring open: each is drawn, in its own colour, and the program's memory, at its peak and as
// the icons are in, stays near that of the same program drawing six ordinary 16 x 16 PNGs.
TEST(CostlyPicturesLive, SixItemIconsOfPngsCarryingCompressedTextsCostWhatOrdinaryOnesCost) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    ASSERT_NO_FATAL_FAILURE(live::makeStarterMenus());
    const auto drawn = [](QColor colour) {
        return [colour](live::ProgramUnderTest&) {
            return live::waitUntil([&] {
                return pixelsNear(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), colour) >= 6 * 150;
            });
        };
    };
    const QColor ordinaryColour(210, 130, 30);
    qint64 referenceResident = 0;
    const qint64 reference = peakWithSixItemIcons(std::vector<QByteArray>(6, test::pngIn({16, 16}, ordinaryColour)),
                                                  u"ordinary-%1.png"_s, drawn(ordinaryColour), &referenceResident);
    const QColor carryingColour(40, 120, 200);
    std::vector<QByteArray> carrying;
    for (int i = 0; i < 6; ++i) {
        carrying.push_back(test::pngWithInflatingTexts(i % 2 ? "iTXt" : "zTXt", i < 3 ? 8 : 30, carryingColour));
        ASSERT_LT(carrying.back().size(), (i < 3 ? 64 : 240) * 1000);
    }
    qint64 resident = 0;
    const qint64 peak = peakWithSixItemIcons(carrying, u"texts-%1.png"_s, drawn(carryingColour), &resident);
    RecordProperty("reference_peak_kib", int(reference));
    RecordProperty("reference_resident_kib", int(referenceResident));
    RecordProperty("peak_kib", int(peak));
    RecordProperty("resident_kib", int(resident));
    ASSERT_GT(reference, 0) << "the peak memory is read from /proc";
    EXPECT_LE(peak, reference + 32 * 1024) << "peak " << peak / 1024 << " MiB, with six ordinary pictures "
                                           << reference / 1024 << " MiB";
    EXPECT_LE(resident, referenceResident + 32 * 1024) << "resident " << resident / 1024
                                                       << " MiB, with six ordinary pictures " << referenceResident / 1024
                                                       << " MiB";
}
