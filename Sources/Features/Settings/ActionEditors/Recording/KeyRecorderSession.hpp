#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Features/Settings/ActionEditors/Recording/RecordingEventTap.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tessarune {

class KeyRecordingHub;
class LocalKeyMonitor;

// The recording state of one key recorder, without widgets: a click starts it, the next key with its
// modifiers becomes the combination, Escape cancels, held modifiers show live. It hears keys through
// the keyboard grab and, beside it, through the application's own key events (all it hears when the
// grab is refused). It writes only through the binding its owner gives.
class KeyRecorderSession final : public QObject {
    Q_OBJECT
public:
    struct Binding {
        std::function<std::optional<KeyCombo>()> read;
        std::function<void(std::optional<KeyCombo>)> write;
    };

    KeyRecorderSession(KeyRecordingHub& hub, Binding binding, QObject* parent = nullptr);
    // Stops a recording in progress; the binding keeps its value.
    ~KeyRecorderSession() override;

    // A combination `accepts` refuses is swallowed and the recording goes on (none: all are taken).
    void setAcceptance(std::function<bool(const KeyCombo&)> accepts) { m_accepts = std::move(accepts); }
    std::optional<KeyCombo> keyCombo() const;
    // A combination other than the empty one (key code 0 without modifiers, which is also A alone).
    bool hasBinding() const;

    bool isRecording() const { return m_recording; }
    // Command, Shift, Option and Control bits held now, while recording.
    std::uint64_t liveModifiers() const { return m_liveModifiers; }
    // Whether this recording holds the keyboard grab (false: only the local monitor listens).
    bool holdsKeyboard() const { return m_tap != nullptr; }

    void toggle();
    void start();
    // Safe at any time; the keyboard is given back at once.
    void stop();

    // One key event while recording; true when it is used (and swallowed).
    bool process(std::uint16_t keyCode, std::uint64_t flags, bool isFlagsChanged);

signals:
    void changed();

private:
    QPointer<KeyRecordingHub> m_hub;
    Binding m_binding;
    std::function<bool(const KeyCombo&)> m_accepts;
    bool m_recording = false;
    std::uint64_t m_liveModifiers = 0;
    std::unique_ptr<RecordingEventTap> m_tap;
    LocalKeyMonitor* m_monitor = nullptr;
};

} // namespace tessarune
