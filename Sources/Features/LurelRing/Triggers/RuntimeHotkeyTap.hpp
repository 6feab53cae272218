#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Platform/GlobalKeyGrabs.hpp"

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

namespace tessarune {

// The full hotkey path: every bound combination grabbed, its presses, repeats and release reported
// with keyEvent. It needs a grab table that reports holds; without one start() refuses and the owner
// falls back to press-only hotkeys. Its grabs take precedence over the program's older named
// hotkeys. Main thread only.
class RuntimeHotkeyTap final : public QObject {
    Q_OBJECT
public:
    explicit RuntimeHotkeyTap(GlobalKeyGrabs& grabs, QObject* parent = nullptr);
    ~RuntimeHotkeyTap() override;

    bool start();
    void stop();
    bool isRunning() const { return m_running; }

    // Grabs exactly these combinations (duplicates once; the empty combination never, as it stands
    // for "no key"), keeping the grabs of those already held. Answers how many are grabbed; the
    // refused ones are logged.
    size_t setCombinations(const std::vector<KeyCombo>& combinations);

signals:
    // Key code and event-flag modifiers of the combination, whether it is a key down (a repeat is one).
    void keyEvent(std::uint16_t keyCode, std::uint64_t modifierFlags, bool isKeyDown);
    // A combination was not grabbed because another application holds it.
    void heldByAnotherClient(const tessarune::KeyCombo& combo);

private:
    struct Held {
        KeyCombo combo;
        KeyGrabId id = 0;
    };
    GlobalKeyGrabs& m_table;
    std::vector<Held> m_grabs;
    bool m_running = false;
};

// The press-only fallback: each combination grabbed on its own, reporting its presses (not its
// repeats or release) with fired and a numeric id. Ids start at 1 and are never reused.
class PressOnlyHotkeyRegistrar final : public QObject {
    Q_OBJECT
public:
    explicit PressOnlyHotkeyRegistrar(GlobalKeyGrabs& grabs, QObject* parent = nullptr);
    ~PressOnlyHotkeyRegistrar() override;

    // None for the empty combination (no id used) and for a refused grab (its id is used up).
    std::optional<std::uint32_t> registerCombo(const KeyCombo& combo);
    void unregisterAll();
    size_t count() const { return m_refs.size(); }

signals:
    void fired(std::uint32_t id);
    void heldByAnotherClient(const tessarune::KeyCombo& combo);

private:
    GlobalKeyGrabs& m_grabs;
    std::vector<std::pair<std::uint32_t, KeyGrabId>> m_refs;
    std::uint32_t m_nextID = 1;
};

} // namespace tessarune
