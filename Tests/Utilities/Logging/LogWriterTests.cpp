#include "Support/HeldStreams.hpp"
#include "Utilities/Logging/LogWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>

using namespace tessarune;
using namespace std::chrono_literals;

namespace log_writer_tests {

std::string line(int number) {
    return "line " + std::to_string(100 + number) + "\n";
}

// Whether `text` holds lines 0 to `count` - 1 in order, each gap of dropped lines told in its place
// by a note "dropped <n>", the notes counting `dropped` in all, and "later" last. A terminal's
// carriage returns, written by the test as it paused it, are left out.
testing::AssertionResult everyGapToldWhereItIs(std::string text, int count, std::uint64_t dropped) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    int next = 0;
    std::uint64_t told = 0;
    std::size_t at = 0;
    std::string last;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            return testing::AssertionFailure() << "a line cut short at " << at;
        }
        last = text.substr(at, end - at);
        at = end + 1;
        if (last.rfind("dropped ", 0) == 0) {
            const int gap = std::stoi(last.substr(8));
            next += gap;
            told += std::uint64_t(gap);
        } else if (last.rfind("line ", 0) == 0) {
            if (std::stoi(last.substr(5)) != 100 + next) {
                return testing::AssertionFailure() << "\"" << last << "\" where line " << 100 + next << " was due";
            }
            ++next;
        } else if (last != "later" || at != text.size()) {
            return testing::AssertionFailure() << "an unexpected line \"" << last << "\"";
        }
    }
    if (next != count || told != dropped || last != "later") {
        return testing::AssertionFailure() << next << " lines, " << told << " told dropped of " << dropped << ", last \"" << last
                                           << "\"";
    }
    return testing::AssertionSuccess();
}

} // namespace log_writer_tests

// A stream that takes nothing never holds the one who logs: every line is handed over at once, and
// a last line for a process about to end is tried without waiting. What does not fit the queue is
// dropped and counted; once the stream takes bytes again, the lines come in order, the count where
// the gap is, and a line logged later after it. A flush waits only as long as it is told to.
TEST(LogWriter, AStreamThatTakesNothingNeverHoldsTheLoggerAndTheGapIsCounted) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "a paused terminal" : "a full pipe");
        std::unique_ptr<test::HeldStream> held;
        test::PausableTerminal* paused = nullptr;
        if (terminal) {
            held = std::make_unique<test::PausableTerminal>();
            paused = static_cast<test::PausableTerminal*>(held.get());
            ASSERT_TRUE(held->made() && paused->pause());
        } else {
            held = std::make_unique<test::FullPipe>();
        }
        test::HeldStream& stream = *held;
        ASSERT_TRUE(stream.made());
        // Frees the stream: the terminal resumes, the pipe is read from here on.
        const auto letGo = [&] {
            if (paused) {
                paused->resume();
            }
        };
        constexpr int lines = 200;
        constexpr std::size_t queueBytes = 20 * 9; // twenty lines of "line NNN\n"
        LogWriter writer(stream.writeEnd(), queueBytes, [](std::uint64_t dropped) {
            return "dropped " + std::to_string(dropped) + "\n";
        });
        EXPECT_TRUE(stream.writeEndBlocks()) << "the stream's own description is left as it was";

        auto logging = std::async(std::launch::async, [&] {
            for (int i = 0; i < lines; ++i) {
                writer.write(log_writer_tests::line(i));
            }
            writer.writeAtOnce("last\n", 5);
        });
        const bool returned = logging.wait_for(30s) == std::future_status::ready;
        if (!returned) {
            letGo(); // frees the held thread before the test fails
            stream.readUntil("dropped");
        }
        ASSERT_TRUE(returned) << "a line waited for the stream";
        EXPECT_FALSE(writer.flush(200ms)) << "nothing could be written";
        const std::uint64_t dropped = writer.dropped();
        EXPECT_GE(dropped, std::uint64_t(lines - 21)) << "the queue holds twenty lines and the one being written";

        letGo();
        auto reading = std::async(std::launch::async, [&] { return stream.readUntil("later\n"); });
        EXPECT_TRUE(writer.flush(60s)) << "the stream takes bytes again";
        writer.write("later\n");
        ASSERT_TRUE(reading.get()) << stream.read();
        EXPECT_TRUE(log_writer_tests::everyGapToldWhereItIs(stream.read(), lines, dropped)) << stream.read();
    }
}

// With a reader that keeps up, nothing is lost: every line is written in order, and a flush returns
// once they all are.
TEST(LogWriter, AReaderThatKeepsUpGetsEveryLine) {
    test::PausableTerminal stream;
    ASSERT_TRUE(stream.made());
    LogWriter writer(stream.writeEnd(), 256 * 1024, [](std::uint64_t) { return std::string("dropped\n"); });
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        writer.write(log_writer_tests::line(i));
        expected += log_writer_tests::line(i);
    }
    auto reading = std::async(std::launch::async, [&] { return stream.readUntil(log_writer_tests::line(1999)); });
    EXPECT_TRUE(writer.flush(60s));
    ASSERT_TRUE(reading.get());
    EXPECT_EQ(stream.read(), expected);
    EXPECT_EQ(writer.dropped(), 0u);
}

// A pipe whose reader has gone (`| head`, a pager quit): each line is lost and counted as one that
// did not fit, no SIGPIPE ends the process, and the last line of a process that ends is tried all the
// same. Once a reader comes again, the count comes first, where the gap is.
TEST(LogWriter, APipeWhoseReaderHasGoneLosesLinesAndEndsNothing) {
    test::NamedPipe pipe;
    ASSERT_TRUE(pipe.made());
    LogWriter writer(pipe.writeEnd(), 256 * 1024, [](std::uint64_t dropped) {
        return "dropped " + std::to_string(dropped) + "\n";
    });
    writer.write(log_writer_tests::line(0));
    ASSERT_TRUE(pipe.readUntil(log_writer_tests::line(0)));
    pipe.readerGoes();

    constexpr int lost = 5;
    // Each line given up before the next comes, so a note of the gap goes before each: a note that
    // cannot be written is no lost line of its own.
    for (int i = 1; i <= lost; ++i) {
        writer.write(log_writer_tests::line(i));
        EXPECT_TRUE(writer.flush(60s)) << "a refused line is done with, not waited for";
    }
    EXPECT_EQ(writer.dropped(), std::uint64_t(lost));
    writer.writeAtOnce("last\n", 5);

    ASSERT_TRUE(pipe.readerComes());
    writer.write(log_writer_tests::line(lost + 1));
    writer.write("later\n");
    ASSERT_TRUE(pipe.readUntil("later\n")) << pipe.read();
    EXPECT_TRUE(log_writer_tests::everyGapToldWhereItIs(pipe.read(), lost + 2, lost)) << pipe.read();
}
