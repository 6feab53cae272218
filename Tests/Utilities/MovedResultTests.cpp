/*
 * Runs work on a serial executor and awaits it through movedResult, with a result type that counts
 * its copies, to show that the value is only moved on its way and that an exception reaches the
 * one who awaits.
 */
#include "Utilities/MovedResult.hpp"
#include "Utilities/SerialExecutor.hpp"

#include "Support/TestEnvironment.hpp"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace tessarune;

namespace serial_executor_result {

// A result that counts its copies: a store's snapshot is costly to copy on the thread that awaits it.
struct Counted {
    // Shared by all copies of a value and atomic, as copies could be made on either thread; the
    // counter must outlive them.
    std::atomic<int>* copies = nullptr;
    QString text;

    Counted(std::atomic<int>* counter, QString value) : copies(counter), text(std::move(value)) {}
    Counted(const Counted& other) : copies(other.copies), text(other.text) { ++*copies; }
    // Moves leave the count alone, so 0 at the end means no copy anywhere on the way.
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted& other) {
        copies = other.copies;
        text = other.text;
        ++*copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
};

} // namespace serial_executor_result

using serial_executor_result::Counted;

TEST(MovedResult, AnExecutorsResultIsHandedOverWithoutACopyAndErrorsStillArrive) {
    SerialExecutor executor(QStringLiteral("ResultTest"));
    std::atomic<int> copies{0};
    const Counted result =
        test::awaitTask(movedResult(executor.run([&copies] { return Counted(&copies, QStringLiteral("snapshot")); })));
    EXPECT_EQ(result.text, QStringLiteral("snapshot"));
    EXPECT_EQ(copies.load(), 0);

    // The exception is expected at the await, not here where the task is made.
    auto failing = movedResult(executor.run([]() -> Counted { throw std::runtime_error("unreadable"); }));
    EXPECT_THROW(test::awaitTask(std::move(failing)), std::runtime_error);
}
