#include "Support/TestEnvironment.hpp"

#include "Data/Stores/SetupCheck.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A test's own child that holds standard error itself (a full pipe) has its log written there.
    if (!qEnvironmentVariableIsSet("TESSARUNE_TEST_LOG_TO_STDERR")) {
        qputenv("TESSARUNE_QUIET_LOG", "1");
    }
    tessarune::LogSink::install();
    // Tests check the logged fallback of controllers used before setup() instead of the debug assertion.
    tessarune::SetupCheck::allowCallsBeforeSetup(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new tessarune::test::TemporaryXdgFolders());
    return RUN_ALL_TESTS();
}
