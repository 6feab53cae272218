#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/CapturedTarget.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Models/RingAppearance.hpp"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

class AppClock;
class BoardsController;
class DesktopAppIndex;
class RingRuntime;
class WindowSystem;

// Which unattended self-test the command line asks for. Each switch is a whole argument, matched
// exactly; the first of keystroke, seeding and ring wins.
struct SelfTestChoice {
    enum class Kind { keystroke, seedDefaultBoard, ring };
    // Among the ring options, empty wins over sparse, which wins over the default seed.
    enum class RingItems { sample, empty, sparse, defaultSeed };

    Kind kind = Kind::keystroke;
    RingItems ringItems = RingItems::sample;

    static std::optional<SelfTestChoice> parse(const QStringList& arguments);
    friend bool operator==(const SelfTestChoice&, const SelfTestChoice&) = default;
};

// The self-tests: each writes at most one result line to stderr, logs it and answers the exit status.
// The keystroke test targets the desktop's text editor (the alias table's counterpart of the
// system editor). Main thread only.
class SelfTests {
public:
    struct Environment {
        WindowSystem& windows;
        DesktopAppIndex& apps;
        AppClock& clock;
        std::function<QCoro::Task<>(Action action, std::optional<CapturedTarget> target)> execute;
        BoardsController& boards;
        bool boardsAvailable;
        RingRuntime& runtime;
        // Moves the pointer to the middle of the main screen.
        std::function<void()> centrePointer;
        // Where the result line goes (stderr in the program).
        std::function<void(const QString& line)> writeLine;
    };

    static const QString textEditorBundleID;

    explicit SelfTests(Environment environment);

    // Runs the chosen test and answers the exit status.
    QCoro::Task<int> run(SelfTestChoice choice);

    QCoro::Task<QString> performKeystrokeSelfTest();
    // 0 for PASS, 2 for BLOCKED, 1 otherwise.
    static int keystrokeStatus(const QString& line);
    // The line and the status.
    QCoro::Task<std::pair<QString, int>> seedDefaultBoard();
    QCoro::Task<int> ringSelfTest(SelfTestChoice::RingItems items);

    // Ordinary managed windows of a process.
    static int windowCount(WindowSystem& windows, int32_t pid);

    static const std::vector<MenuItem>& starterItems();
    static const std::vector<MenuItem>& sampleItems();
    static std::vector<MenuItem> defaultSeedMainMenuItems();
    static RingAppearance sampleAppearance();
    // The items the ring self-test shows for an option.
    static std::vector<MenuItem> ringItems(SelfTestChoice::RingItems items);
    // The order the ring draws as hovered for an option; absent leaves the marker unset.
    static std::optional<int> hoverOrder(SelfTestChoice::RingItems items);

private:
    void report(const QString& line);

    Environment m_environment;
};

} // namespace tessarune
