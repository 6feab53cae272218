/*
 * Keeps one entry per hotkey name and matches its key grab to its state. Adding or clearing
 * handlers and switching a name on or off change the entry and then call update, which takes or
 * gives back the grab. A new combination goes to user defaults instead, and update reads it from
 * there when it grabs. A press arrives from the grab table with the name's text and runs that
 * entry's handlers.
 */
#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"

#include "Utilities/JsonReader.hpp"
#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

GrabTableGlobalHotkeys::GrabTableGlobalHotkeys(GlobalKeyGrabs& grabs, QObject* parent)
    : QObject(parent)
    , m_grabs(grabs)
    , m_defaults(QLatin1String(suiteName)) {}

// The grab callbacks capture this object, so the grabs are given back before it goes.
GrabTableGlobalHotkeys::~GrabTableGlobalHotkeys() {
    for (auto& [text, entry] : m_entries) {
        release(entry);
    }
}

KeyCombo GrabTableGlobalHotkeys::combination(const GlobalHotkeyName& name) const {
    const auto stored = m_defaults.value(name.text());
    if (!stored) {
        return name.defaultCombination();
    }
    try {
        return KeyCombo::fromJson(JsonReader(*stored));
    } catch (const DecodeError& error) {
        AppLog::app().warning(QStringLiteral("Global hotkey %1: unreadable stored combination, using the default (%2)")
                                  .arg(name.text(), error.message()));
        // The unreadable value stays stored; only this read falls back.
        return name.defaultCombination();
    }
}

void GrabTableGlobalHotkeys::setCombination(const GlobalHotkeyName& name, std::optional<KeyCombo> combination) {
    const bool written = combination ? m_defaults.set(name.text(), combination->toJson()) : m_defaults.remove(name.text());
    if (!written) {
        AppLog::app().warning(QStringLiteral("Global hotkey %1: combination not saved (%2)")
                                  .arg(name.text(), m_defaults.lastWriteError()));
    }
    if (auto found = m_entries.find(name.text()); found != m_entries.end()) {
        // Released first because update returns early while a grab is held and would keep the old
        // combination.
        release(found->second);
        update(found->second);
    }
}

void GrabTableGlobalHotkeys::onKeyDown(const GlobalHotkeyName& name, Handler handler) {
    Entry& named = entry(name);
    named.handlers.push_back(std::move(handler));
    update(named);
}

void GrabTableGlobalHotkeys::enable(const std::vector<GlobalHotkeyName>& names) {
    for (const auto& name : names) {
        Entry& named = entry(name);
        named.enabled = true;
        update(named);
    }
}

void GrabTableGlobalHotkeys::disable(const std::vector<GlobalHotkeyName>& names) {
    for (const auto& name : names) {
        Entry& named = entry(name);
        named.enabled = false;
        update(named);
    }
}

bool GrabTableGlobalHotkeys::isEnabled(const GlobalHotkeyName& name) const {
    const auto found = m_entries.find(name.text());
    // A name without an entry counts as enabled, the state a new entry starts in.
    return found == m_entries.end() || found->second.enabled;
}

void GrabTableGlobalHotkeys::removeAllHandlers() {
    for (auto& [text, entry] : m_entries) {
        // The entry and its enabled flag stay, so a disabled name remains disabled when handlers
        // are added later.
        entry.handlers.clear();
        update(entry);
    }
}

GrabTableGlobalHotkeys::Entry& GrabTableGlobalHotkeys::entry(const GlobalHotkeyName& name) {
    // An existing entry is left untouched, and std::map keeps the returned reference valid while
    // other names are added.
    return m_entries.try_emplace(name.text(), Entry{name, {}, true, 0}).first->second;
}

void GrabTableGlobalHotkeys::update(Entry& entry) {
    const bool wanted = entry.enabled && !entry.handlers.empty();
    if (!wanted) {
        release(entry);
        return;
    }
    // One grab serves all handlers of a name: a second onKeyDown adds its handler and stops here.
    if (entry.grab != 0) {
        return;
    }
    const KeyCombo combo = combination(entry.name);
    const QString text = entry.name.text();
    // The callback carries the text, not the entry, so a press looks the entry up afresh.
    const KeyGrabResult result =
        m_grabs.grab(combo.keyCode(), combo.modifiersRaw(), nullptr, [this, text](KeyGrabEvent event) {
            if (event == KeyGrabEvent::press) {
                pressed(text);
            }
        });
    if (result.refusal) {
        AppLog::app().warning(QStringLiteral("Global hotkey %1: %2 not grabbed, %3")
                                  .arg(text, combo.displayString(), keyGrabRefusalText(*result.refusal)));
        return;
    }
    entry.grab = result.id;
}

void GrabTableGlobalHotkeys::release(Entry& entry) {
    if (entry.grab != 0) {
        m_grabs.ungrab(entry.grab);
        // Back to 0, so a repeated release does nothing and update can grab again.
        entry.grab = 0;
    }
}

void GrabTableGlobalHotkeys::pressed(const QString& text) {
    const auto found = m_entries.find(text);
    if (found == m_entries.end()) {
        return;
    }
    // A handler may change the handlers; run the ones registered at the press.
    const std::vector<Handler> handlers = found->second.handlers;
    for (const auto& handler : handlers) {
        // Calling an empty std::function would throw.
        if (handler) {
            handler();
        }
    }
}

} // namespace tessarune
