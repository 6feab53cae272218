/*
 * Each function works on a step list that the caller owns and passes in, and nothing is kept
 * between calls. Indices are signed, and `inside` tests them before an element is touched, so a
 * stale or negative position ends in false or a placeholder. The kind chooser goes through
 * `setAction`, which is why changing a step's kind leaves its delay alone.
 */
#include "Features/Settings/ActionEditors/MacroSteps.hpp"

namespace tessarune::MacroSteps {

namespace {

bool inside(const std::vector<MacroStep>& steps, std::ptrdiff_t index) {
    return index >= 0 && index < std::ptrdiff_t(steps.size());
}

} // namespace

void add(std::vector<MacroStep>& steps, bool insertDelay) {
    steps.push_back(MacroStep{ActionKinds::defaultAction(Action::Kind::keystroke),
                              insertDelay ? defaultDelayMS : 0});
}

bool move(std::vector<MacroStep>& steps, std::ptrdiff_t index, std::ptrdiff_t by) {
    // Both ends are tested before the swap: in a list of 3, index 2 with `by` 1 gives 3, so
    // nothing moves and the result is false.
    if (!inside(steps, index) || !inside(steps, index + by)) {
        return false;
    }
    std::swap(steps[size_t(index)], steps[size_t(index + by)]);
    return true;
}

bool remove(std::vector<MacroStep>& steps, std::ptrdiff_t index) {
    if (!inside(steps, index)) {
        return false;
    }
    steps.erase(steps.begin() + index);
    return true;
}

MacroStep at(const std::vector<MacroStep>& steps, std::ptrdiff_t index) {
    return inside(steps, index) ? steps[size_t(index)] : MacroStep{Action::text(QString()), 0};
}

bool setAction(std::vector<MacroStep>& steps, std::ptrdiff_t index, Action action) {
    if (!inside(steps, index)) {
        return false;
    }
    steps[size_t(index)].action = std::move(action);
    return true;
}

bool setDelay(std::vector<MacroStep>& steps, std::ptrdiff_t index, std::int64_t delayMS) {
    if (!inside(steps, index)) {
        return false;
    }
    steps[size_t(index)].delayMS = std::max<std::int64_t>(delayMS, 0);
    return true;
}

bool chooseKind(std::vector<MacroStep>& steps, std::ptrdiff_t index, Action::Kind kind) {
    return setAction(steps, index, ActionKinds::defaultAction(kind));
}

// The sign is not judged here: "-5" parses to -5, and it is `setDelay` that stores it as 0.
std::optional<std::int64_t> parseDelay(const QString& text, const QLocale& locale) {
    bool ok = false;
    const qlonglong value = locale.toLongLong(text.trimmed(), &ok);
    if (!ok) {
        return std::nullopt;
    }
    return std::int64_t(value);
}

QString formatDelay(std::int64_t delayMS, const QLocale& locale) {
    return locale.toString(qlonglong(delayMS));
}

} // namespace tessarune::MacroSteps
