// What a log line costs the thread that logs it: handed to the log's writer, against the write(2)
// of each line the log made before (both into a pipe a thread of the benchmark empties).
#include "Utilities/Logging/LogWriter.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace tessarune;

namespace {

const std::string logLine =
    "com.varnock.tessarune.trigger [info] [LurelTrigger] rebind hotkeys=0 mouse=1 tap=on (menus=2)\n";

// A pipe whose reader takes everything as it comes, as a terminal that keeps up.
class EmptiedPipe {
public:
    EmptiedPipe() {
        if (::pipe2(m_ends, O_CLOEXEC) != 0) {
            m_ends[0] = m_ends[1] = -1;
            return;
        }
        m_reader = std::thread([this] {
            char buffer[65536];
            while (::read(m_ends[0], buffer, sizeof(buffer)) > 0) {
            }
        });
    }
    ~EmptiedPipe() {
        ::close(m_ends[1]);
        if (m_reader.joinable()) {
            m_reader.join();
        }
        ::close(m_ends[0]);
    }
    int writeEnd() const { return m_ends[1]; }

private:
    int m_ends[2] = {-1, -1};
    std::thread m_reader;
};

void BM_LogLineThroughTheWriter(benchmark::State& state) {
    EmptiedPipe pipe;
    {
        LogWriter writer(pipe.writeEnd(), 256 * 1024, [](std::uint64_t) { return std::string("dropped\n"); });
        for (auto _ : state) {
            writer.write(logLine);
        }
        writer.flush(std::chrono::seconds(10));
        state.counters["dropped"] = double(writer.dropped());
    }
}
BENCHMARK(BM_LogLineThroughTheWriter);

void BM_LogLineWrittenInPlace(benchmark::State& state) {
    EmptiedPipe pipe;
    for (auto _ : state) {
        benchmark::DoNotOptimize(::write(pipe.writeEnd(), logLine.data(), logLine.size()));
    }
}
BENCHMARK(BM_LogLineWrittenInPlace);

} // namespace
