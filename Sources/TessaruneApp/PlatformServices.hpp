#pragma once

#include <functional>
#include <memory>

namespace tessarune {

class ActiveWindowWatch;
class AppClock;
class AudioDevices;
class BluetoothDevices;
class ClipboardAccess;
class DefaultBrowser;
class DesktopAppIndex;
class DesktopMotionSettings;
class FloatingWindowSupport;
class GlobalMouseMonitor;
class GlobalKeyGrabs;
class InputPermissions;
class KeyEventPoster;
class KeyStateReader;
class KeyboardCapture;
class ProcessRunner;
class ScreenLayout;
class ScreenSaverWatch;
class SecureInputCheck;
class WindowPlacement;
class WindowSystem;

// The implementations behind the platform interfaces that the application root wires into its
// services: the live ones in the program, fakes in tests. Every member is set, except where said.
struct PlatformServices {
    // What the implementations share and must outlive them (the display connection); may be empty.
    std::shared_ptr<void> shared;
    std::shared_ptr<ProcessRunner> processes;
    std::shared_ptr<WindowSystem> windows;
    // May be empty: the application in front is then read at every use.
    std::shared_ptr<ActiveWindowWatch> activeWindowWatch;
    std::shared_ptr<DesktopAppIndex> applications;
    std::shared_ptr<KeyEventPoster> keyPoster;
    std::shared_ptr<ClipboardAccess> clipboard;
    std::shared_ptr<InputPermissions> inputPermissions;
    std::shared_ptr<SecureInputCheck> secureInput;
    std::shared_ptr<GlobalKeyGrabs> keyGrabs;
    std::shared_ptr<BluetoothDevices> bluetooth;
    std::shared_ptr<AudioDevices> audio;
    std::shared_ptr<DefaultBrowser> defaultBrowser;
    std::shared_ptr<AppClock> clock;
    std::shared_ptr<WindowPlacement> placement;

    // What the ring panel and the triggers use of the display. Tests of the stores and the executor
    // may leave these empty; the ring runtime needs every one but `floatingWindows` and `motion`.
    std::shared_ptr<GlobalMouseMonitor> mouseMonitor;
    std::shared_ptr<KeyboardCapture> keyboardCapture;
    std::shared_ptr<KeyStateReader> keyState;
    std::shared_ptr<ScreenLayout> screens;
    std::shared_ptr<FloatingWindowSupport> floatingWindows;
    std::shared_ptr<DesktopMotionSettings> motion;
    // Optional: the ring closes when the screensaver comes on.
    std::shared_ptr<ScreenSaverWatch> screenSaver;

    // Optional: lets the desktop's tools be asked (the animation setting). Called once the triggers
    // are bound, so that the tools do not slow the start down.
    std::function<void()> startDesktopTools;
};

} // namespace tessarune
