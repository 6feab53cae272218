/*
 * Puts the display-side pieces of the ring panel on one shared X11 connection and hands them out
 * as panel services, so a live test gets them by declaring one variable. That variable has to
 * outlive a controller built from its services.
 */
#pragma once

#include "Features/LurelRing/Panel/FloatingLurelPanelController.hpp"

#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/QtScreenLayout.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11FloatingWindowSupport.hpp"
#include "Platform/Linux/X11GlobalMouseMonitor.hpp"
#include "Platform/Linux/X11KeyboardCapture.hpp"

#include <memory>

namespace tessarune::live {

// What the ring panel uses of the display, as the program wires it.
struct RingPanelPlatform {
    // Stays first: members are initialised in declaration order and the ones below are built from
    // it, as keyboard is from triggers.
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    KeyGrabTable triggers{connection};
    X11KeyboardCapture keyboard{connection, &triggers};
    QtScreenLayout screens;
    X11GlobalMouseMonitor mouse{connection};
    X11FloatingWindowSupport window{connection};

    FloatingLurelPanelServices services() { return FloatingLurelPanelServices::over(keyboard, screens, mouse, &window); }
};

} // namespace tessarune::live
