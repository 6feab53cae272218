/*
 * Builds the platform services in the order they depend on each other: the X connection and the
 * process runner come first, then the objects that take them. The X services share one connection
 * through shared pointers. The concrete types are kept in local variables where a later step needs
 * more than the interface stored in the returned struct.
 */
#include "TessaruneApp/LivePlatform.hpp"

#include "Platform/Linux/BluezBluetoothDevices.hpp"
#include "Platform/Linux/DBusScreenSaverWatch.hpp"
#include "Platform/Linux/EwmhWindowPlacement.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/GsettingsMotionSettings.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/QtScreenLayout.hpp"
#include "Platform/Linux/X11ActiveWindowWatch.hpp"
#include "Platform/Linux/X11FloatingWindowSupport.hpp"
#include "Platform/Linux/X11GlobalMouseMonitor.hpp"
#include "Platform/Linux/X11KeyboardCapture.hpp"
#include "Platform/Linux/PactlAudioDevices.hpp"
#include "Platform/Linux/QtClipboardAccess.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11InputPermissions.hpp"
#include "Platform/Linux/X11SecureInputCheck.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Platform/Linux/XdgDefaultBrowser.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <memory>

namespace tessarune {

PlatformServices makeLivePlatform(std::function<void()> displayLost) {
    auto connection = std::make_shared<X11Connection>();
    // An empty callback is not connected, because calling it would throw. The connection is also
    // the context object, so the callback goes with it, and it is in place before the services
    // below start using the connection.
    if (displayLost) {
        QObject::connect(connection.get(), &X11Connection::connectionLost, connection.get(), std::move(displayLost));
    }
    auto processes = std::make_shared<QtProcessRunner>();
    PlatformServices platform;
    platform.shared = connection;
    platform.processes = processes;
    platform.windows = std::make_shared<EwmhWindowSystem>(connection);
    platform.activeWindowWatch = std::make_shared<X11ActiveWindowWatch>(connection);
    auto applications = std::make_shared<XdgDesktopAppIndex>();
    platform.applications = applications;
    auto poster = std::make_shared<XTestKeyEventPoster>(connection);
    platform.keyPoster = poster;
    platform.clipboard = std::make_shared<QtClipboardAccess>();
    platform.inputPermissions = std::make_shared<X11InputPermissions>(connection);
    platform.secureInput = std::make_shared<X11SecureInputCheck>();
    platform.keyGrabs = std::make_shared<KeyGrabTable>(connection);
    platform.bluetooth = std::make_shared<BluezBluetoothDevices>();
    // The audio tool runner is held by `platform.processes`, which goes after `audio`.
    platform.audio = std::make_shared<PactlAudioDevices>(*processes);
    platform.defaultBrowser = std::make_shared<XdgDefaultBrowser>(applications);
    platform.clock = std::make_shared<LiveAppClock>();
    platform.placement = std::make_shared<EwmhWindowPlacement>(connection);

    platform.mouseMonitor = std::make_shared<X11GlobalMouseMonitor>(connection);
    // Takes the grab table as a raw pointer, so `keyGrabs` has to be filled in before this line.
    auto keyboard = std::make_shared<X11KeyboardCapture>(connection, platform.keyGrabs.get());
    platform.keyboardCapture = keyboard;
    // The poster was made before the keyboard capture existed, so it learns of it only here. The
    // same capture object also answers for the key state.
    poster->setKeyboardHolder(keyboard);
    platform.keyState = keyboard;
    platform.screens = std::make_shared<QtScreenLayout>();
    platform.floatingWindows = std::make_shared<X11FloatingWindowSupport>(connection);
    auto motion = std::make_shared<GsettingsMotionSettings>(QString(), processes);
    platform.motion = motion;
    platform.screenSaver = std::make_shared<DBusScreenSaverWatch>();
    // Starting the motion settings is left to the caller. The weak pointer keeps this stored
    // function from holding them alive, and a call made after they have gone does nothing.
    platform.startDesktopTools = [weakMotion = std::weak_ptr(motion)] {
        if (const auto reading = weakMotion.lock()) {
            reading->start();
        }
    };
    return platform;
}

} // namespace tessarune
