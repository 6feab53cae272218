/*
 * Gathers one latency per iteration, passes it to the benchmark as manual time, and sums up the
 * run in counters after the loop.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace tessarune {

// Records one sample per iteration and reports its percentiles.
class Samples {
public:
    void add(qint64 nanoseconds, benchmark::State& state) {
        m_ms.push_back(double(nanoseconds) / 1e6);
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
    void report(benchmark::State& state) {
        if (m_ms.empty()) {
            return;
        }
        std::sort(m_ms.begin(), m_ms.end());
        // With 40 samples, p50 reads index 20 and p99 index 39 (39.6 cut off).
        auto at = [&](double p) { return m_ms[std::min(m_ms.size() - 1, std::size_t(p * double(m_ms.size())))]; };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = m_ms.back();
    }

private:
    std::vector<double> m_ms;
};

} // namespace tessarune
