#pragma once

#include "Features/Settings/ActionEditors/Recording/RecordingEventTap.hpp"

#include <QObject>

namespace tessarune {

// The recorder's second ear: an application event filter that sees the keys typed into the program's
// own windows (all a recorder hears when the keyboard grab is refused). Key presses give key-downs,
// modifier presses and releases give modifier changes with the state after the event; an event the
// callback uses goes no further, and a key it will use sets off no shortcut of the window.
class LocalKeyMonitor final : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application at once.
    explicit LocalKeyMonitor(RecordingEventTap::Callback onEvent, QObject* parent = nullptr);
    ~LocalKeyMonitor() override;

    // Stops listening at once; safe inside the callback.
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecordingEventTap::Callback m_onEvent;
};

} // namespace tessarune
