#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace linux_wording_e2e {

void saveScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/linux-wording-e2e-"_s + name + u".png"_s);
}

} // namespace linux_wording_e2e

// The real program on fresh folders: its starter menu names the browser item for what it does, and
// About says that this build does not check for updates instead of offering a button that does nothing.
TEST(LinuxWordingEndToEnd, TheStarterMenuAndAboutSpeakOfThisSystem) {
    StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    AccessibilityBus& bus = started.bus;
    LiveInput input;
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));

    QString output;
    ASSERT_EQ(bus.locate(u"Tessarune"_s, {u"ブラウザを開く"_s}, output).size(), 1) << qPrintable(output);
    linux_wording_e2e::saveScreen(u"starter"_s);

    const QMap<QString, QRect> about = bus.locate(u"Tessarune"_s, {u"list item=About"_s}, output);
    ASSERT_EQ(about.size(), 1) << qPrintable(output);
    input.click(about.first().center());
    const QString caption = u"label=このビルドはアップデートを確認しません"_s;
    ASSERT_EQ(bus.locate(u"Tessarune"_s, {caption}, output).size(), 1) << qPrintable(output);
    linux_wording_e2e::saveScreen(u"about"_s);
}
