#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"

#include "Core/KeyBindings/HotkeyPracticeGate.hpp"

#include "Features/LurelRing/LurelPanelControlling.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/MouseTriggerHold.hpp"
#include "Features/LurelRing/Triggers/RuntimeHotkeyTap.hpp"
#include "Platform/GlobalKeyGrabs.hpp"
#include "Platform/InputPermissions.hpp"
#include "Features/LurelRing/Triggers/TriggerLog.hpp"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace tessarune {

namespace {

// White space other than line ends.
bool isBlankLabel(const QString& text) {
    for (const QChar c : text) {
        const bool lineEnd = c == u'\n' || c == u'\r' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
        if (!c.isSpace() || lineEnd) {
            return false;
        }
    }
    return true;
}

} // namespace

TriggerRegistry::TriggerRegistry(LurelPanelControlling& panelController, TriggerSources sources,
                                 FrontmostMenuResolver menus, QObject* parent)
    : QObject(parent), m_panel(panelController), m_sources(std::move(sources)), m_menus(menus) {
    if (m_sources.keyGrabs != nullptr) {
        m_hotkeyRegistrar = std::make_unique<PressOnlyHotkeyRegistrar>(*m_sources.keyGrabs);
        connect(m_hotkeyRegistrar.get(), &PressOnlyHotkeyRegistrar::fired, this, &TriggerRegistry::handleHotkeyFire);
        connect(m_hotkeyRegistrar.get(), &PressOnlyHotkeyRegistrar::heldByAnotherClient, this,
                [this](const KeyCombo& combo) { emit triggerHeldElsewhere(TriggerKind::hotkey(combo)); });
    }
    connect(this, &TriggerRegistry::triggerHeldElsewhere, this, [this](const TriggerKind& kind) {
        if (std::find(m_heldElsewhere.begin(), m_heldElsewhere.end(), kind) == m_heldElsewhere.end()) {
            m_heldElsewhere.push_back(kind);
        }
    });
    m_heldElsewhereRetry.setInterval(m_sources.heldElsewhereRetryInterval);
    connect(&m_heldElsewhereRetry, &QTimer::timeout, this, &TriggerRegistry::retryHeldElsewhere);
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, &TriggerRegistry::holdTimedOut);
    // Every close, whoever starts it, ends the shown menus' states: a state left from an earlier
    // opening must not decide what a later key does. Held keys stay tracked, so a hotkey still down
    // when the ring closes neither reopens it with its repeats nor leaks its release.
    m_panel.onDidHide = [self = QPointer<TriggerRegistry>(this)] {
        if (self) {
            self->m_modeStates.clear();
        }
    };
}

TriggerRegistry::~TriggerRegistry() {
    m_panel.onDidHide = nullptr;
    releaseGrabs();
    if (m_hotkeyTap) {
        m_hotkeyTap->stop();
    }
}

bool TriggerRegistry::isHotkeyTapRunning() const {
    return m_hotkeyTap && m_hotkeyTap->isRunning();
}

void TriggerRegistry::rebind(const std::vector<Menu>& menus) {
    if (m_stopped) {
        return;
    }
    TriggerBindingPlan::Plan plan = TriggerBindingPlan::bindings(menus);
    m_hotkeyBindingList = std::move(plan.hotkeys);
    m_mouseBindings = std::move(plan.mouse);

    // A key still held stays tracked while some binding still uses it, so the rest of its hold
    // (repeats, release) is not taken for a new press; the others are forgotten.
    for (const std::uint16_t keyCode : m_holdTracker.heldKeys()) {
        const bool stillBound = std::any_of(m_hotkeyBindingList.begin(), m_hotkeyBindingList.end(),
                                            [&](const TriggerBinding& binding) {
                                                const KeyCombo* combo = binding.trigger.kind().hotkeyCombo();
                                                return combo != nullptr && combo->keyCode() == keyCode;
                                            });
        if (!stillBound) {
            m_holdTracker.interpret(keyCode, false, false);
        }
    }

    applyGrabs();

    triggerLog().info(QStringLiteral("[LurelTrigger] rebind hotkeys=%1 mouse=%2 tap=%3 (menus=%4)")
                           .arg(m_hotkeyBindings.size())
                           .arg(m_mouseBindings.size())
                           .arg(isHotkeyTapRunning() ? QStringLiteral("on") : QStringLiteral("off"))
                           .arg(menus.size()));
}

void TriggerRegistry::setExcludedAppKeys(std::set<QString> keys) {
    m_excludedAppKeys = std::move(keys);
    frontmostChanged();
}

void TriggerRegistry::frontmostChanged() {
    if (m_stopped) {
        return;
    }
    const bool excluded = !m_excludedAppKeys.empty() && isExcluded(frontmost());
    if (excluded == m_suspended) {
        return;
    }
    m_suspended = excluded;
    // Said once the grabs have changed at the server, so the line never runs ahead of them.
    applyGrabs();
    triggerLog().info(excluded ? QStringLiteral("[LurelTrigger] an excluded application is in front: triggers released")
                               : QStringLiteral("[LurelTrigger] triggers taken again"));
}

void TriggerRegistry::stop() {
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    cancelHold();
    m_heldElsewhereRetry.stop();
    m_heldElsewhere.clear();
    releaseGrabs();
    if (m_hotkeyTap) {
        m_hotkeyTap->stop();
        m_hotkeyTap.reset();
    }
    m_hotkeyBindingList.clear();
    m_mouseBindings.clear();
    // An open ring holds the keyboard: it goes without running anything.
    m_panel.hideImmediately();
    triggerLog().info(QStringLiteral("[LurelTrigger] stopped: every trigger given back"));
}

void TriggerRegistry::releaseGrabs() {
    releaseHotkeys();
    ungrabButtonsExcept({});
    removeMouseMonitor();
}

void TriggerRegistry::releaseHotkeys() {
    if (m_hotkeyRegistrar) {
        m_hotkeyRegistrar->unregisterAll();
    }
    m_hotkeyBindings.clear();
}

void TriggerRegistry::ungrabButtonsExcept(const std::set<ButtonCombination>& kept) {
    for (auto it = m_buttonGrabs.begin(); it != m_buttonGrabs.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        if (m_pendingHold && m_pendingHold->grabbed
            && it->first == ButtonCombination{m_pendingHold->button, m_pendingHold->modifiers}) {
            cancelHold(); // its release no longer comes here
        }
        if (m_sources.keyGrabs != nullptr) {
            m_sources.keyGrabs->ungrab(it->second);
        }
        it = m_buttonGrabs.erase(it);
    }
}

void TriggerRegistry::applyGrabs() {
    if (m_stopped) {
        return;
    }
    releaseHotkeys();
    removeMouseMonitor();
    m_heldElsewhere.clear();
    m_heldElsewhereRetry.stop();
    if (m_suspended) {
        cancelHold();
        ungrabButtonsExcept({});
        if (m_hotkeyTap) {
            m_hotkeyTap->setCombinations({});
        }
        // A hold in progress goes on in the application: its release does not come here.
        for (const std::uint16_t keyCode : m_holdTracker.heldKeys()) {
            m_holdTracker.interpret(keyCode, false, false);
        }
        return;
    }
    grabHotkeys();
    grabButtons();
    if (!m_heldElsewhere.empty()) {
        m_heldElsewhereRetry.start();
    }
}

void TriggerRegistry::grabHotkeys() {
    if (m_hotkeyBindingList.empty() || m_sources.keyGrabs == nullptr) {
        if (m_hotkeyTap) {
            m_hotkeyTap->stop();
            m_hotkeyTap.reset();
        }
        return;
    }
    if (!isHotkeyTapRunning()) {
        auto tap = std::make_unique<RuntimeHotkeyTap>(*m_sources.keyGrabs);
        if (tap->start()) {
            connect(tap.get(), &RuntimeHotkeyTap::keyEvent, this, &TriggerRegistry::handleTapKey);
            connect(tap.get(), &RuntimeHotkeyTap::heldByAnotherClient, this,
                    [this](const KeyCombo& combo) { emit triggerHeldElsewhere(TriggerKind::hotkey(combo)); });
            m_hotkeyTap = std::move(tap);
        } else if (!m_hotkeyTapAccessRequested) {
            m_hotkeyTapAccessRequested = true;
            if (m_sources.permissions != nullptr && !m_sources.permissions->canListen()) {
                triggerLog().warning(QStringLiteral("[LurelTrigger] listening to global input is not permitted"));
            }
            emit hotkeyTapDenied();
        }
    }
    if (isHotkeyTapRunning()) {
        std::vector<KeyCombo> combos;
        for (const TriggerBinding& binding : m_hotkeyBindingList) {
            combos.push_back(*binding.trigger.kind().hotkeyCombo());
        }
        m_hotkeyTap->setCombinations(combos);
    } else if (m_hotkeyRegistrar) {
        // Without the full path each combination fires on its presses alone.
        for (const TriggerBinding& binding : m_hotkeyBindingList) {
            if (const auto id = m_hotkeyRegistrar->registerCombo(*binding.trigger.kind().hotkeyCombo())) {
                m_hotkeyBindings.emplace(*id, binding);
            }
        }
    }
}

void TriggerRegistry::grabButtons() {
    // Taken as the keys are, so that the click reaches no application; a button another application
    // holds is only watched. A click still bound keeps its grab: ungrabbing it at every edit would
    // hand it to the application under the pointer for a moment.
    std::set<ButtonCombination> wanted;
    for (const TriggerBinding& binding : m_mouseBindings) {
        if (const TriggerKind::Mouse* mouse = binding.trigger.kind().mouseButton()) {
            wanted.insert({mouse->button, TriggerMatching::normalizedModifiers(mouse->modifiersRaw)});
        }
    }
    ungrabButtonsExcept(wanted);
    std::vector<TriggerBinding> watched;
    for (const TriggerBinding& binding : m_mouseBindings) {
        const TriggerKind::Mouse* mouse = binding.trigger.kind().mouseButton();
        if (mouse == nullptr) {
            continue;
        }
        if (m_sources.keyGrabs != nullptr) {
            const std::int64_t button = mouse->button;
            const std::uint64_t modifiers = TriggerMatching::normalizedModifiers(mouse->modifiersRaw);
            if (m_buttonGrabs.contains({button, modifiers})) {
                continue; // held since an earlier binding, or taken for an earlier binding of the same click
            }
            const KeyGrabResult result = m_sources.keyGrabs->grabButton(
                button, modifiers, this,
                [this, button, modifiers](KeyGrabEvent event, QPoint position, std::uint32_t serverTimeMS) {
                    handleGrabbedButton(button, modifiers, event, position, serverTimeMS);
                });
            if (result) {
                m_buttonGrabs.emplace(ButtonCombination{button, modifiers}, result.id);
                continue;
            }
            if (result.refusal == KeyGrabRefusal::alreadyGrabbed) {
                continue;
            }
            triggerLog().warning(QStringLiteral("[LurelTrigger] mouse button %1 not grabbed: %2")
                                     .arg(button)
                                     .arg(keyGrabRefusalText(*result.refusal)));
            if (result.refusal == KeyGrabRefusal::grabbedByAnotherClient) {
                emit triggerHeldElsewhere(binding.trigger.kind());
            }
        }
        watched.push_back(binding);
    }
    if (!watched.empty()) {
        installMouseMonitor(watched);
    }
}

void TriggerRegistry::retryHeldElsewhere() {
    std::vector<TriggerKind> freed;
    for (const TriggerKind& kind : m_heldElsewhere) {
        if (isFreeNow(kind)) {
            freed.push_back(kind);
        }
    }
    if (freed.empty()) {
        return;
    }
    applyGrabs();
    for (const TriggerKind& kind : freed) {
        if (std::find(m_heldElsewhere.begin(), m_heldElsewhere.end(), kind) == m_heldElsewhere.end()) {
            triggerLog().info(QStringLiteral("[LurelTrigger] %1 is free again: bound").arg(kind.displayLabel()));
        }
    }
}

// Takes the combination for a moment, without a word in the log, to see whether it is free.
bool TriggerRegistry::isFreeNow(const TriggerKind& kind) {
    if (m_sources.keyGrabs == nullptr) {
        return false;
    }
    KeyGrabResult probe{0, KeyGrabRefusal::unsupportedCombination};
    m_sources.keyGrabs->setLogsRefusals(false);
    if (const KeyCombo* combo = kind.hotkeyCombo()) {
        probe = m_sources.keyGrabs->grab(combo->keyCode(), TriggerMatching::normalizedModifiers(combo->modifiersRaw()),
                                         this, [](KeyGrabEvent) {}, KeyGrabOptions{.takesPrecedence = true});
    } else if (const TriggerKind::Mouse* mouse = kind.mouseButton()) {
        probe = m_sources.keyGrabs->grabButton(mouse->button, TriggerMatching::normalizedModifiers(mouse->modifiersRaw),
                                               this, [](KeyGrabEvent, QPoint, std::uint32_t) {});
    }
    m_sources.keyGrabs->setLogsRefusals(true);
    if (!probe) {
        return false;
    }
    m_sources.keyGrabs->ungrab(probe.id);
    return true;
}

void TriggerRegistry::handleTapKey(std::uint16_t keyCode, std::uint64_t modifierFlags, bool isKeyDown) {
    const std::optional<TriggerBinding> match =
        TriggerMatching::matchHotkey(keyCode, modifierFlags, m_hotkeyBindingList);
    switch (m_holdTracker.interpret(keyCode, isKeyDown, match.has_value())) {
    case HotkeyHoldTracker::Decision::open:
        // The first-run practice counts its combination; the ring opens all the same.
        if (!m_panel.isVisible() && m_sources.practiceGate != nullptr) {
            m_sources.practiceGate->notice(keyCode, modifierFlags);
        }
        QMetaObject::invokeMethod(
            this, [this, binding = *match] { fire(binding); }, Qt::QueuedConnection);
        return;
    case HotkeyHoldTracker::Decision::release:
        // Queued behind the press's firing, whether or not a ring is shown yet: a release read
        // together with its press reaches the ring that press opens.
        QMetaObject::invokeMethod(this, [this, keyCode] { handleHotkeyRelease(keyCode); }, Qt::QueuedConnection);
        return;
    case HotkeyHoldTracker::Decision::repeatHeld:
    case HotkeyHoldTracker::Decision::passthrough:
        return;
    }
}

void TriggerRegistry::handleHotkeyFire(std::uint32_t id) {
    const auto found = m_hotkeyBindings.find(id);
    if (found == m_hotkeyBindings.end()) {
        return;
    }
    // The practice of the first-run window counts its combination on this path too.
    const KeyCombo* combo = found->second.trigger.kind().hotkeyCombo();
    if (combo != nullptr && !m_panel.isVisible() && m_sources.practiceGate != nullptr) {
        m_sources.practiceGate->notice(combo->keyCode(), combo->modifiers());
    }
    // Run after the key has been handled: choosing the menu may wait on the shell's resolvers.
    QMetaObject::invokeMethod(this, [this, binding = found->second] { fire(binding); }, Qt::QueuedConnection);
}

void TriggerRegistry::handleHotkeyRelease(std::uint16_t keyCode) {
    const auto held = m_heldKeyRoots.find(keyCode);
    const std::optional<QUuid> root = held != m_heldKeyRoots.end() ? std::optional(held->second) : std::nullopt;
    if (held != m_heldKeyRoots.end()) {
        m_heldKeyRoots.erase(held);
    }
    if (m_stopped || !m_panel.isVisible()) {
        return;
    }
    // A tap leaves the menu it opened waiting for a click, so that the trigger pressed again closes
    // it. A release over an item closes the ring in the panel, and the close forgets the states.
    if (root) {
        if (const auto stored = m_modeStates.find(*root); stored != m_modeStates.end()) {
            stored->second = stored->second.handling(TriggerEvent::release).state;
        }
    }
    m_panel.handleRelease();
}

void TriggerRegistry::handleGrabbedButton(std::int64_t button, std::uint64_t modifiers, KeyGrabEvent event,
                                          QPoint position, std::uint32_t serverTimeMS) {
    // Once the ring is open the release ends the hold in the panel, which watches it itself.
    if (event != KeyGrabEvent::press) {
        endHold(button, position, serverTimeMS);
        return;
    }
    const auto match = TriggerMatching::matchMouse(button, modifiers, m_mouseBindings);
    if (!match) {
        return;
    }
    if (MouseTriggerHold::opensOnHold(button, modifiers)) {
        startHold(button, modifiers, position, true, serverTimeMS);
        return;
    }
    const bool local = m_sources.ownWindowAt && m_sources.ownWindowAt(position);
    triggerLog().info(QStringLiteral("[LurelTrigger] %1mouse trigger fired button=%2")
                          .arg(local ? QStringLiteral("LOCAL ") : QString())
                          .arg(button));
    QMetaObject::invokeMethod(this, [this, binding = *match] { fire(binding); }, Qt::QueuedConnection);
}

void TriggerRegistry::startHold(std::int64_t button, std::uint64_t modifiers, QPoint position, bool grabbed,
                                std::uint32_t serverTimeMS) {
    m_pendingHold = PendingHold{button, modifiers, position, grabbed, serverTimeMS};
    m_pendingSince.start();
    m_holdTimer.start(std::max(longPressDurationMS, 0));
}

void TriggerRegistry::holdTimedOut() {
    // A busy program may have the timer's turn before it reads a release the server sent in time:
    // read what has come first, so that such a release ends the press as the click it was.
    if (m_pendingHold && m_pendingHold->grabbed && m_sources.keyGrabs != nullptr) {
        m_sources.keyGrabs->takeInPendingEvents();
    }
    if (m_holdTimer.isActive()) {
        return; // what was read began a new press, which waits for its own duration
    }
    if (const std::optional<PendingHold> pending = std::exchange(m_pendingHold, std::nullopt)) {
        openHeld(*pending);
    }
}

void TriggerRegistry::endHold(std::int64_t button, QPoint position, std::optional<std::uint32_t> serverTimeMS) {
    if (!m_pendingHold || m_pendingHold->button != button) {
        return;
    }
    // The server's clock wraps around; the difference of two of its times does not mind.
    const std::int64_t heldMS = serverTimeMS && m_pendingHold->grabbed
                                    ? std::int64_t{std::uint32_t(*serverTimeMS - m_pendingHold->pressedAtServerMS)}
                                    : m_pendingSince.elapsed();
    const MouseTriggerHold::Outcome outcome =
        MouseTriggerHold::judge(heldMS, longPressDurationMS, true, m_pendingHold->pressedAt, position);
    const PendingHold pending = *std::exchange(m_pendingHold, std::nullopt);
    m_holdTimer.stop();
    if (outcome == MouseTriggerHold::Outcome::hold) {
        // Held long enough, but the timer had not had its turn. The ring opens once this release has
        // gone by, so the release is handed to it here.
        QMetaObject::invokeMethod(
            this,
            [this, pending] {
                openHeld(pending);
                if (m_panel.isVisible()) {
                    m_panel.handleRelease();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    if (!pending.grabbed) {
        return; // a watched button: the window had its click already
    }
    const auto grab = m_buttonGrabs.find({pending.button, pending.modifiers});
    const QPoint releasedAt = outcome == MouseTriggerHold::Outcome::click ? pending.pressedAt : position;
    if (grab == m_buttonGrabs.end() || m_sources.keyGrabs == nullptr
        || !m_sources.keyGrabs->replayClick(grab->second, pending.pressedAt, releasedAt)) {
        triggerLog().warning(QStringLiteral("[LurelTrigger] a short click of mouse button %1 could not be given back")
                                 .arg(pending.button));
    }
}

void TriggerRegistry::openHeld(const PendingHold& pending) {
    const auto match = TriggerMatching::matchMouse(pending.button, pending.modifiers, m_mouseBindings);
    if (!match) {
        return;
    }
    triggerLog().info(QStringLiteral("[LurelTrigger] mouse trigger held button=%1").arg(pending.button));
    fire(*match, pending.pressedAt);
}

void TriggerRegistry::cancelHold() {
    m_pendingHold.reset();
    m_holdTimer.stop();
}

void TriggerRegistry::installMouseMonitor(const std::vector<TriggerBinding>& bindings) {
    if (m_sources.mouseMonitor == nullptr) {
        return;
    }
    // Only the bound buttons: every other click costs the monitor nothing.
    unsigned mask = 0;
    for (const TriggerBinding& binding : bindings) {
        if (const TriggerKind::Mouse* mouse = binding.trigger.kind().mouseButton()) {
            mask |= GlobalMouseMonitor::maskOf({GlobalMouseEvent::Kind::down, mouse->button, {}, 0});
            if (MouseTriggerHold::opensOnHold(mouse->button, mouse->modifiersRaw)) {
                mask |= GlobalMouseMonitor::maskOf({GlobalMouseEvent::Kind::up, mouse->button, {}, 0});
            }
        }
    }
    m_mouseMonitor = m_sources.mouseMonitor->add(
        mask, [self = QPointer<TriggerRegistry>(this)](const GlobalMouseEvent& event) {
            if (self) {
                QMetaObject::invokeMethod(
                    self.data(), [self, event] {
                        if (self) {
                            self->handleMouseEvent(event);
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
}

void TriggerRegistry::removeMouseMonitor() {
    if (m_mouseMonitor != 0 && m_sources.mouseMonitor != nullptr) {
        m_sources.mouseMonitor->remove(m_mouseMonitor);
    }
    m_mouseMonitor = 0;
}

void TriggerRegistry::handleMouseEvent(const GlobalMouseEvent& event) {
    if (!event.button) {
        return;
    }
    if (event.kind == GlobalMouseEvent::Kind::up) {
        if (m_pendingHold && !m_pendingHold->grabbed) {
            endHold(*event.button, event.globalPosition);
        }
        return;
    }
    if (event.kind != GlobalMouseEvent::Kind::down) {
        return;
    }
    // A grabbed click never comes here; the monitor sees every click of a watched button.
    if (m_sources.keyGrabs != nullptr && m_sources.keyGrabs->isButtonGrabbed(
                                              *event.button, TriggerMatching::normalizedModifiers(event.modifierFlags))) {
        return;
    }
    const auto match = TriggerMatching::matchMouse(*event.button, event.modifierFlags, m_mouseBindings);
    if (!match) {
        return;
    }
    if (MouseTriggerHold::opensOnHold(*event.button, event.modifierFlags)) {
        startHold(*event.button, TriggerMatching::normalizedModifiers(event.modifierFlags), event.globalPosition,
                  false);
        return;
    }
    triggerLog().info(QStringLiteral("[LurelTrigger] mouse trigger fired button=%1").arg(*event.button));
    fire(*match);
}

bool TriggerRegistry::isExcluded(const FrontmostApp& app) const {
    return app.appKey && m_excludedAppKeys.contains(*app.appKey);
}

FrontmostApp TriggerRegistry::frontmost() const {
    return m_sources.frontmost ? m_sources.frontmost() : FrontmostApp{};
}

TriggerRegistry::CoreLabel TriggerRegistry::coreLabelFor(const QUuid& shownMenuID,
                                                         const std::optional<FrontmostAppMenu>& app) {
    if (!app || shownMenuID != app->id) {
        return {};
    }
    if (app->coreLabel && !isBlankLabel(*app->coreLabel)) {
        return {app->coreLabel, std::nullopt};
    }
    return {app->name, app->bundleID};
}

SubmenuResolver TriggerRegistry::submenuResolver() const {
    return [navigator = std::weak_ptr<const MenuNavigator>(menuNavigator)](const QUuid& id) -> SharedMenu {
        const auto alive = navigator.lock();
        return alive ? alive->submenu(id) : nullptr;
    };
}

void TriggerRegistry::openMenu(SharedMenu menu, OperationMode mode, const CoreLabel& core, bool releaseUsesMouseUp,
                               std::optional<QPoint> pointerAtPress) {
    if (m_panel.isVisible()) {
        return;
    }
    ShowMenuRequest request{
        .root = std::move(menu),
        .resolveSubmenu = submenuResolver(),
        .operationMode = mode,
        .longPressDurationMS = longPressDurationMS,
        .ringAppearance = ringAppearance,
        .currentMode = core.text.value_or(QStringLiteral("Global")),
        .coreText = core.text,
        .coreIconBundleID = core.iconBundleID,
        .releaseUsesMouseUp = releaseUsesMouseUp,
        .pointerAtPress = pointerAtPress,
    };
    m_panel.showMenu(std::move(request));
}

SharedMenu TriggerRegistry::rootFor(const SharedMenu& fallback, const std::optional<FrontmostAppMenu>& app,
                                    const std::optional<QString>& appKey) const {
    if (const std::optional<QUuid> id = m_menus.directMenu(app, appKey)) {
        if (SharedMenu menu = menuNavigator->submenu(*id)) {
            return menu;
        }
    }
    return fallback;
}

void TriggerRegistry::fire(const TriggerBinding& binding, std::optional<QPoint> pointerAtPress) {
    if (m_stopped) {
        return; // queued before the stop
    }
    if (binding.trigger.kind().isMouse() && mouseTriggersHeldBack && mouseTriggersHeldBack()) {
        triggerLog().info(QStringLiteral("[LurelTrigger] mouse trigger held back: a key recorder records"));
        return;
    }
    // One reading of the application in front serves every decision of this trigger.
    const FrontmostApp front = frontmost();
    // A key pressed just before an excluded application's change was seen.
    if (!m_panel.isVisible() && isExcluded(front)) {
        return;
    }
    if (!menuNavigator) {
        return;
    }
    const SharedMenu bound = menuNavigator->submenu(binding.menuID);
    if (!bound) {
        return;
    }
    // The browser's site is read once: the root and the centre's label agree on it.
    const std::optional<FrontmostAppMenu> app = m_menus.appMenu(front.appKey);
    const SharedMenu root = rootFor(bound, app, front.appKey);
    const QUuid rootID = root->id();
    const CoreLabel core = coreLabelFor(rootID, app);
    const OperationMode mode = binding.trigger.operationMode();
    const OperationModeController fresh{mode, TriggerPhase::idle, false};
    const bool isMouse = binding.trigger.kind().isMouse();

    OperationModeController state = fresh;
    TriggerEvent event = TriggerEvent::press;
    if (m_panel.isVisible()) {
        if (isMouse) {
            m_panel.hideImmediately();
            m_modeStates.insert_or_assign(rootID, fresh);
        } else {
            const auto stored = m_modeStates.find(rootID);
            if (stored != m_modeStates.end() && stored->second.mode == mode) {
                state = stored->second;
            }
            event = TriggerEvent::retrigger;
        }
    }
    const OperationModeController::Transition next = state.handling(event);
    m_modeStates.insert_or_assign(rootID, next.state);
    if (const KeyCombo* combo = binding.trigger.kind().hotkeyCombo()) {
        m_heldKeyRoots.insert_or_assign(combo->keyCode(), rootID);
    }
    if (next.effect.closeRing) {
        m_panel.hide();
        m_modeStates.insert_or_assign(rootID, fresh);
        return;
    }
    if (next.effect.openRing) {
        openMenu(root, mode, core, isMouse, pointerAtPress);
        m_currentRootMenuID = rootID;
        m_globalRootMenuID = bound->id();
    }
}

void TriggerRegistry::handleCoreSwitch() {
    if (m_stopped || !m_panel.isVisible() || !menuNavigator) {
        return;
    }
    const std::optional<FrontmostAppMenu> app = m_menus.appMenu(frontmost().appKey);
    std::optional<QUuid> target;
    if (m_currentRootMenuID && app && *m_currentRootMenuID == app->id) {
        target = m_globalRootMenuID;
    } else if (app) {
        target = app->id;
    }
    if (!target || target == m_currentRootMenuID) {
        return;
    }
    SharedMenu menu = menuNavigator->submenu(*target);
    if (!menu) {
        return;
    }
    m_currentRootMenuID = target;
    const CoreLabel core = coreLabelFor(*target, app);
    const QString name = menu->name;
    m_panel.reroot(std::move(menu), submenuResolver(), core.text.value_or(name), core.text, core.iconBundleID);
}

void TriggerRegistry::openDefaultRing() {
    if (m_stopped || !menuNavigator) {
        return;
    }
    const std::optional<QUuid> id = m_menus.defaultMenuID();
    if (!id) {
        return;
    }
    const SharedMenu defaultMenu = menuNavigator->submenu(*id);
    if (!defaultMenu) {
        return;
    }
    if (m_panel.isVisible()) {
        m_panel.hideImmediately();
    }
    const FrontmostApp front = frontmost();
    const std::optional<FrontmostAppMenu> app = m_menus.appMenu(front.appKey);
    const SharedMenu root = rootFor(defaultMenu, app, front.appKey);
    const QUuid rootID = root->id();
    openMenu(root, OperationMode::releaseOrClick, coreLabelFor(rootID, app), false);
    m_currentRootMenuID = rootID;
    m_globalRootMenuID = defaultMenu->id();
}

} // namespace tessarune
