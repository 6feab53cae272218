/*
 * Takes global key combinations from a shared grab table and turns its callbacks into signals, in
 * two ways. RuntimeHotkeyTap must be started first; each setCombinations then changes only the
 * difference between the wanted list and the grabs it owns. PressOnlyHotkeyRegistrar adds
 * combinations singly and drops them together. Both keep the table's grab ids and give them back
 * on destruction, so the table must outlive them.
 */
#include "Features/LurelRing/Triggers/RuntimeHotkeyTap.hpp"

#include "Features/LurelRing/Triggers/TriggerBinding.hpp"
#include "Features/LurelRing/Triggers/TriggerLog.hpp"

#include <algorithm>

namespace tessarune {

namespace {

// Key code 0 with a modifier is not empty; both parts must be zero.
bool isEmptyCombo(const KeyCombo& combo) {
    return combo.keyCode() == 0 && combo.modifiersRaw() == 0;
}

} // namespace

RuntimeHotkeyTap::RuntimeHotkeyTap(GlobalKeyGrabs& grabs, QObject* parent)
    : QObject(parent), m_table(grabs) {}

RuntimeHotkeyTap::~RuntimeHotkeyTap() {
    stop();
}

bool RuntimeHotkeyTap::start() {
    if (!m_table.reportsHolds()) {
        triggerLog().warning(QStringLiteral("[LurelTrigger] runtime hotkey tap install FAILED — falling back to press-only "
                                        "hotkeys (no releases; a held key repeats as new presses)"));
        return false;
    }
    m_running = true;
    triggerLog().info(QStringLiteral("[LurelTrigger] runtime hotkey tap installed (assigned combos beat system/other apps)"));
    return true;
}

void RuntimeHotkeyTap::stop() {
    for (const Held& held : m_grabs) {
        m_table.ungrab(held.id);
    }
    m_grabs.clear();
    m_running = false;
}

size_t RuntimeHotkeyTap::setCombinations(const std::vector<KeyCombo>& combinations) {
    if (!m_running) {
        return 0;
    }
    std::vector<KeyCombo> wanted;
    for (const KeyCombo& given : combinations) {
        // Combinations that differ only in ignored bits are one grab.
        const KeyCombo combo(given.keyCode(), TriggerMatching::normalizedModifiers(given.modifiersRaw()));
        // Emptiness is judged after masking, so key code 0 with nothing but ignored bits is
        // dropped too.
        if (!isEmptyCombo(combo) && std::find(wanted.begin(), wanted.end(), combo) == wanted.end()) {
            wanted.push_back(combo);
        }
    }
    // Grabs that stay are kept, so a hold in progress goes on undisturbed.
    std::erase_if(m_grabs, [&](const Held& held) {
        // The predicate runs once for each element, so a grab is given back exactly when its
        // record goes.
        const bool gone = std::find(wanted.begin(), wanted.end(), held.combo) == wanted.end();
        if (gone) {
            m_table.ungrab(held.id);
        }
        return gone;
    });
    for (const KeyCombo& combo : wanted) {
        if (std::any_of(m_grabs.begin(), m_grabs.end(), [&](const Held& held) { return held.combo == combo; })) {
            continue;
        }
        const KeyGrabResult result = m_table.grab(
            combo.keyCode(), combo.modifiersRaw(), this,
            [this, combo](KeyGrabEvent event) {
                emit keyEvent(combo.keyCode(), combo.modifiersRaw(), event != KeyGrabEvent::release);
            },
            KeyGrabOptions{.takesPrecedence = true});
        if (result.refusal) {
            triggerLog().warning(QStringLiteral("[LurelTrigger] hotkey %1 not grabbed: %2")
                                 .arg(combo.displayString(), keyGrabRefusalText(*result.refusal)));
            if (*result.refusal == KeyGrabRefusal::grabbedByAnotherClient) {
                emit heldByAnotherClient(combo);
            }
            // A refused combination is not recorded, so the next call that wants it tries again.
            continue;
        }
        m_grabs.push_back({combo, result.id});
    }
    // Kept and new grabs both count: three wanted with one refused gives 2.
    return m_grabs.size();
}

PressOnlyHotkeyRegistrar::PressOnlyHotkeyRegistrar(GlobalKeyGrabs& grabs, QObject* parent)
    : QObject(parent), m_grabs(grabs) {}

PressOnlyHotkeyRegistrar::~PressOnlyHotkeyRegistrar() {
    unregisterAll();
}

std::optional<std::uint32_t> PressOnlyHotkeyRegistrar::registerCombo(const KeyCombo& combo) {
    if (isEmptyCombo(combo)) {
        return std::nullopt;
    }
    // The callback captures the id, so it must be drawn before the grab is tried.
    const std::uint32_t id = m_nextID++;
    const KeyGrabResult result = m_grabs.grab(
        combo.keyCode(), combo.modifiersRaw(), this,
        [this, id](KeyGrabEvent event) {
            if (event == KeyGrabEvent::press) {
                emit fired(id);
            }
        },
        KeyGrabOptions{.takesPrecedence = true});
    if (result.refusal) {
        triggerLog().warning(QStringLiteral("[LurelTrigger] press-only hotkey %1 not grabbed: %2")
                             .arg(combo.displayString(), keyGrabRefusalText(*result.refusal)));
        if (*result.refusal == KeyGrabRefusal::grabbedByAnotherClient) {
            emit heldByAnotherClient(combo);
        }
        return std::nullopt;
    }
    m_refs.emplace_back(id, result.id);
    return id;
}

void PressOnlyHotkeyRegistrar::unregisterAll() {
    for (const auto& [id, grab] : m_refs) {
        m_grabs.ungrab(grab);
    }
    // The counter is not reset, so an id kept from before does not match a later registration.
    m_refs.clear();
}

} // namespace tessarune
