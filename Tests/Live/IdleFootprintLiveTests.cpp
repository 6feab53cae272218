#include "Live/StartedProgram.hpp"

#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

QByteArray idleFootprintMaps(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

// The real program waiting in the background, its triggers bound and its ring warmed up, maps
// neither the toolkit's network module (with the Kerberos and proxy libraries it brings) nor an
// image-format plugin; a second launch still reaches it.
TEST(IdleFootprintEndToEnd, TheWaitingProgramMapsNoNetworkModuleNorImagePlugin) {
    StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
    const qint64 pid = started.program->process().processId();
    const QByteArray maps = idleFootprintMaps(pid);
    ASSERT_TRUE(maps.contains("libQt6Widgets")) << "the maps of the running program are read";
    EXPECT_FALSE(maps.contains("libQt6Network"));
    EXPECT_FALSE(maps.contains("libgssapi_krb5"));
    EXPECT_FALSE(maps.contains("/imageformats/"));

    EXPECT_TRUE(started.program->launchAgain()) << qPrintable(started.program->log());
}
