#pragma once

#include "Data/Models/CapturedTarget.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Models/RingAppearance.hpp"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

class MenusController;

// What the shell uses of the ring runtime (panel controller, trigger registry, browser reader, the
// older board coordinator), behind one interface so that start-up and wiring do not depend on how
// the ring is built. Notifications are signals. The ring chooses the menu for the application in
// front itself, from the menus controller it was made with. Main thread only.
class RingRuntime : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RingRuntime() override = default;

    // Panel controller.
    virtual void show(std::vector<MenuItem> items, QString currentMode, int64_t longPressDurationMS,
                      RingAppearance ringAppearance) = 0;
    virtual std::optional<CapturedTarget> capturedTarget() const = 0;

    // Trigger registry.
    virtual void setMenuNavigator(MenusController& menus) = 0;
    virtual int64_t longPressDurationMS() const = 0;
    virtual void setLongPressDurationMS(int64_t ms) = 0;
    virtual void setRingAppearance(RingAppearance appearance) = 0;
    virtual void setExcludedAppKeys(QSet<QString> keys) = 0;
    virtual void rebind(const std::vector<Menu>& menus) = 0;
    virtual void handleCoreSwitch() = 0;
    virtual void openDefaultRing() = 0;
    // The program ends: every trigger's grab is given back and an open ring closes; from now on no
    // binding, no change of the application in front and no event waiting in the queue opens one.
    virtual void stop() = 0;
    // True while mouse triggers must open nothing (a key recorder holds the keyboard).
    std::function<bool()> mouseTriggersHeldBack;

    // Browser domain reader: whether the key names a browser whose current site can be read.
    virtual bool isKnownBrowser(const std::optional<QString>& appKey) const = 0;

    // Start-up's later work waits for the ring so that a trigger that comes early is not held up:
    // `then` runs once the ring's first frame is drawn (the warm-up's or an open's), or once the
    // warm-up has painted everything it paints and no ring is open (on a later turn of the loop,
    // after an open ring's close). At once where nothing warms up.
    virtual void whenFirstFrameDrawn(std::function<void()> then) { then(); }
    virtual void whenWarmedUp(std::function<void()> then) { then(); }

    // The older board coordinator's setters.
    virtual void setCoordinatorItems(std::vector<MenuItem> items) = 0;
    virtual void updateCoordinatorLongPressDurationMS(int64_t ms) = 0;
    virtual void updateCoordinatorRingAppearance(RingAppearance appearance) = 0;

signals:
    // From the panel.
    void activated(const MenuItem& item);
    void modeSwitchRequested();
    void settingsRequested();
    void editProfileRequested(std::optional<QUuid> profileID);
    void openDefaultRingRequested();
    // At most once per process, when a rebinding cannot take the keyboard.
    void hotkeyTapDenied();
    // A trigger (its combination as people read it) that another application holds; at every
    // binding that finds it so.
    void triggerHeldElsewhere(const QString& combination, bool isMouse);
};

// The first-run window.
class Onboarding {
public:
    virtual ~Onboarding() = default;
    virtual void show() = 0;
    virtual bool hasCompleted() const = 0;
};

} // namespace tessarune
