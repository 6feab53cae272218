/*
 * Sets up logging and the Qt platform, then runs either the bare window or the registered
 * benchmarks.
 */
#include "BareRingWindow.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("TESSARUNE_QUIET_LOG", "1");
    tessarune::LogSink::install();
    // The live latency benchmarks need a display; everything else runs without one.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // QApplication chooses its platform plugin while it is constructed, so this has to come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], tessarune::bench::bareRingWindowArgument) == 0) {
        return tessarune::bench::runBareRingWindow();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
