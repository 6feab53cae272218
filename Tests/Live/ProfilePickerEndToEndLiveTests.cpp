#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace profile_picker_e2e {

using live::key;

using namespace test::macKeys;
// "pick"
const std::vector<std::uint16_t> pickerQuery = {35, 34, 8, 40};

// The name of the stored profile of the application `id`, or nothing.
std::optional<QString> storedProfileName(const QString& id) {
    MenuStore store(MenusController::makeLiveContainer());
    for (const Profile& profile : test::awaitTask(store.allProfiles())) {
        if (profile.appBundleID == id) {
            return profile.name;
        }
    }
    return std::nullopt;
}

} // namespace profile_picker_e2e

using namespace profile_picker_e2e;

// Settings opened by a second launch: a click on the sidebar's add row opens the picker with the
// keys in its search; typed letters list the installed matches, Down reaches them one by one (a
// reader hears each as a list item named for its application), and Return adds the profile of the
// second one to the store.
TEST(ProfilePickerEndToEnd, AProfileIsAddedFromTheSearchWithTheKeys) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true)); // no first-run window
    live::writeDesktopEntry(u"pick-alpha"_s, "Pick Alpha");
    live::writeDesktopEntry(u"pick-beta"_s, "Pick Beta");
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    live::ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());

    live::FocusListener listener(bus);
    ASSERT_TRUE(listener.ready()) << qPrintable(listener.output());
    live::LiveInput input;
    QString output;
    const QString addRow = u"list item=プロファイルを追加"_s;
    const QRect add = bus.locate(u"Tessarune"_s, {addRow}, output).value(addRow);
    ASSERT_FALSE(add.isNull()) << qPrintable(output);
    input.click(add.center());
    ASSERT_TRUE(listener.waitForLast(u"[text] アプリを検索"_s)) << qPrintable(listener.output());
    for (const std::uint16_t letter : pickerQuery) {
        input.chord({key(letter)});
    }
    // The installed applications are scanned when the picker first shows; a reader hears each row the
    // arrows reach by its application's name.
    const auto downTo = [&](const QString& row) {
        for (int step = 0; step < 20; ++step) {
            const qsizetype before = listener.heard().size();
            input.chord({key(macDown)});
            if (listener.waitForNextOf(u"[list item] "_s, before) == row) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(downTo(u"[list item] Pick Alpha"_s)) << qPrintable(listener.output());
    ASSERT_TRUE(downTo(u"[list item] Pick Beta"_s)) << qPrintable(listener.output());
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/profile-picker-keys.png"_s);
    input.chord({key(macReturn)});
    EXPECT_TRUE(live::waitUntil([] { return storedProfileName(u"pick-beta"_s) == u"Pick Beta"_s; }))
        << "Return adds the profile of the second match\n" << qPrintable(program.log());
    EXPECT_EQ(storedProfileName(u"pick-alpha"_s), std::nullopt);
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}
