#pragma once

#include "Data/Stores/GlobalLibraryStoring.hpp"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tessarune::test {

// A library store in memory whose writes can be made to fail; with `holdWrites` each write waits
// (really suspended) until the test releases it. `stored` is what a real file would hold.
class ScriptableLibraryStore final : public GlobalLibraryStoring {
public:
    GlobalLibrary stored;
    bool failWrites = false;
    bool failReads = false;
    // The next this many writes fail (after any hold).
    int failingWrites = 0;
    bool holdWrites = false;
    int loads = 0;
    int saves = 0;

    int heldWrites() const { return int(m_held.size()); }
    // Lets the held write number `index` (in the order they came) go on.
    void release(int index) { m_held.at(size_t(index))->finish(); }

    QCoro::Task<GlobalLibrary> load() override {
        ++loads;
        if (failReads) {
            throw std::runtime_error("unreadable");
        }
        GlobalLibrary copy = stored;
        co_return copy;
    }
    QCoro::Task<> save(GlobalLibrary library) override {
        ++saves;
        if (holdWrites) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            m_held.push_back(gate);
            QFuture<void> released = gate->future();
            co_await released;
        }
        if (failWrites || failingWrites > 0) {
            failingWrites = std::max(0, failingWrites - 1);
            throw std::runtime_error("disk full");
        }
        stored = std::move(library);
    }

private:
    std::vector<std::shared_ptr<QPromise<void>>> m_held;
};

} // namespace tessarune::test
