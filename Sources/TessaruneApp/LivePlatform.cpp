#include "TessaruneApp/LivePlatform.hpp"

#include "Platform/Linux/BluezBluetoothDevices.hpp"
#include "Platform/Linux/EwmhWindowPlacement.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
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

namespace tessarune {

PlatformServices makeLivePlatform() {
    auto connection = std::make_shared<X11Connection>();
    auto processes = std::make_shared<QtProcessRunner>();
    PlatformServices platform;
    platform.shared = connection;
    platform.processes = processes;
    platform.windows = std::make_shared<EwmhWindowSystem>(connection);
    platform.applications = std::make_shared<XdgDesktopAppIndex>();
    platform.keyPoster = std::make_shared<XTestKeyEventPoster>(connection);
    platform.clipboard = std::make_shared<QtClipboardAccess>();
    platform.inputPermissions = std::make_shared<X11InputPermissions>(connection);
    platform.secureInput = std::make_shared<X11SecureInputCheck>();
    platform.keyGrabs = std::make_shared<KeyGrabTable>(connection);
    platform.bluetooth = std::make_shared<BluezBluetoothDevices>();
    // The audio tool runner is held by `platform.processes`, which goes after `audio`.
    platform.audio = std::make_shared<PactlAudioDevices>(*processes);
    platform.defaultBrowser = std::make_shared<XdgDefaultBrowser>(QString(), processes);
    platform.clock = std::make_shared<LiveAppClock>();
    platform.placement = std::make_shared<EwmhWindowPlacement>(connection);
    return platform;
}

} // namespace tessarune
