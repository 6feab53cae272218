/*
 * Defines the ring's hotkey name and passes its registration and switching on to the given
 * GlobalHotkeys.
 */
#include "Core/KeyBindings/RingHotkeySetup.hpp"

#include "Data/Models/KeyboardEvent.hpp"

namespace tessarune::RingHotkeySetup {

namespace {
constexpr uint16_t spaceKeyCode = 49;
} // namespace

const GlobalHotkeyName& toggleLurelRing() {
    // Built on the first call; later calls return the same object.
    static const GlobalHotkeyName name(QStringLiteral("toggleLurelRing"),
                                       KeyCombo(spaceKeyCode, EventFlags::maskCommand | EventFlags::maskShift));
    return name;
}

void configure(GlobalHotkeys& hotkeys, std::function<void()> onToggleRing) {
    // GrabTableGlobalHotkeys appends handlers, so configuring twice runs both on one press.
    hotkeys.onKeyDown(toggleLurelRing(), std::move(onToggleRing));
}

void setRingHotkeyEnabled(GlobalHotkeys& hotkeys, bool enabled) {
    if (enabled) {
        hotkeys.enable({toggleLurelRing()});
    } else {
        hotkeys.disable({toggleLurelRing()});
    }
}

void teardown(GlobalHotkeys& hotkeys) {
    hotkeys.removeAllHandlers();
}

} // namespace tessarune::RingHotkeySetup
