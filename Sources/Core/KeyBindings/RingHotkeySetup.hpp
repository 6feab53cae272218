#pragma once

#include "Platform/GlobalHotkeys.hpp"

#include <functional>

namespace tessarune {

// The older global hotkey of the ring. Triggers open the ring now, so the name is bound to a
// handler that does nothing and only switched on and off around the Settings window's recordings.
namespace RingHotkeySetup {

// "toggleLurelRing", by default Command-Shift-Space.
const GlobalHotkeyName& toggleLurelRing();

// Registers `onToggleRing` as a key-down handler of toggleLurelRing.
void configure(GlobalHotkeys& hotkeys, std::function<void()> onToggleRing);
void setRingHotkeyEnabled(GlobalHotkeys& hotkeys, bool enabled);
// Removes the handlers of every name the facility holds, not only this one.
void teardown(GlobalHotkeys& hotkeys);

} // namespace RingHotkeySetup

} // namespace tessarune
