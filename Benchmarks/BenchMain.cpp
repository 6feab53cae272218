#include "Core/Logging/LogSink.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("TESSARUNE_QUIET_LOG", "1");
    tessarune::LogSink::install();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
