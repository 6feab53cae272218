#include "TessaruneApp/BrowserWindowNotes.hpp"

#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Platform/Fake/FakeActiveWindowWatch.hpp"
#include "Support/TestEnvironment.hpp"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

using namespace tessarune;
using namespace std::chrono_literals;

namespace {

// A browser that can tell its window in front only from the `answersAt`th time it is asked (never
// when 0).
class LateNotingRunner final : public BrowserScriptRunner {
public:
    explicit LateNotingRunner(int answersAt) : m_answersAt(answersAt) {}
    std::optional<QString> run(const QString&) override { return std::nullopt; }
    bool noteFrontWindow(std::stop_token) override { return ++asked == m_answersAt; }

    std::atomic<int> asked = 0;

private:
    const int m_answersAt;
};

class BrowserWindowNotesTest : public ::testing::Test {
protected:
    std::shared_ptr<LateNotingRunner> use(int answersAt) {
        auto runner = std::make_shared<LateNotingRunner>(answersAt);
        BrowserDomainReader::setScriptRunner(runner);
        return runner;
    }
    void TearDown() override { BrowserDomainReader::setScriptRunner(nullptr); }

    FakeActiveWindowWatch watch;
};

} // namespace

// A browser just started, or on a busy machine, tells its window only after many asks: the note is
// asked for until it is told, however many asks that takes within its time, and then no more; one
// that never tells is given up on once its time has passed.
TEST_F(BrowserWindowNotesTest, TheNoteIsAskedForUntilTheBrowserTellsOrItsTimeIsUp) {
    const struct {
        const char* name;
        int answersAt;
        std::chrono::milliseconds giveUpAfter;
    } cases[] = {
        {"told at the 60th ask", 60, 600s},
        {"never told", 0, 300ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<LateNotingRunner> runner = use(c.answersAt);
        BrowserWindowNotes notes(watch, [] { return true; }, {1ms, 1ms, 2ms, c.giveUpAfter});
        QElapsedTimer sinceFront;
        sinceFront.start();
        watch.announce();
        // Told, or given up on: no ask is left pending.
        ASSERT_TRUE(test::spinUntil([&] { return !notes.isAsking(); })) << runner->asked;
        if (c.answersAt != 0) {
            EXPECT_EQ(runner->asked, c.answersAt) << "asked again once told";
        } else {
            EXPECT_GE(sinceFront.elapsed(), c.giveUpAfter.count()) << "not given up on before its time";
        }
    }
}

// The pauses between asks as the program paces them, each answered at once: 250 ms, doubling up to
// 4 s and staying there, until two minutes have passed since the window came to the front.
TEST(BrowserWindowNotesPace, ThePauseDoublesToFourSecondsAndTheAskingEndsAfterTwoMinutes) {
    const BrowserWindowNotes::Pace pace;
    std::chrono::milliseconds sinceFront = pace.first;
    std::vector<std::chrono::milliseconds> pauses;
    for (int failed = 1; failed < 1000; ++failed) {
        const std::optional<std::chrono::milliseconds> pause = pace.pauseAfter(failed, sinceFront);
        if (!pause) {
            break;
        }
        pauses.push_back(*pause);
        sinceFront += *pause;
    }
    ASSERT_GT(pauses.size(), 6u);
    const std::vector<std::chrono::milliseconds> start(pauses.begin(), pauses.begin() + 6);
    EXPECT_EQ(start, (std::vector<std::chrono::milliseconds>{250ms, 500ms, 1s, 2s, 4s, 4s}));
    EXPECT_TRUE(std::all_of(pauses.begin() + 4, pauses.end(), [](auto pause) { return pause == 4s; }));
    EXPECT_GE(sinceFront, 120s) << "the last ask comes once two minutes have passed";
    EXPECT_LT(sinceFront, 124s) << "and not a pause later";
    EXPECT_EQ(pace.pauseAfter(1'000'000, 119s), 4s) << "many asks on a slow machine still pause the longest";
}

// Another window in front starts the asking anew; one that is no browser's is not asked about.
TEST_F(BrowserWindowNotesTest, EachWindowInFrontIsAskedAboutAnew) {
    bool browserInFront = true;
    const std::shared_ptr<LateNotingRunner> runner = use(0);
    BrowserWindowNotes notes(watch, [&] { return browserInFront; }, {1ms, 1ms, 2ms, 600s});
    watch.announce();
    ASSERT_TRUE(test::spinUntil([&] { return runner->asked >= 3; }));
    EXPECT_TRUE(notes.isAsking());
    browserInFront = false;
    watch.announce();
    ASSERT_TRUE(test::spinUntil([&] { return !notes.isAsking(); }));
    const int asked = runner->asked;
    browserInFront = true;
    watch.announce();
    EXPECT_TRUE(test::spinUntil([&] { return runner->asked > asked; })) << "the next browser window is asked about";
}
