#pragma once

#include <QObject>
#include <QPointer>

#include <set>

namespace tessarune {

class GlobalHotkeys;
class KeyRecorderSession;
class KeyboardCapture;

// What the key recorders of the Settings window share: the keyboard they grab, the hotkey facility
// whose ring toggle they silence, and which of them records now. One recorder records at a time (the
// keyboard has one holder): starting another ends the first. The ring's toggle hotkey is off while a
// recorder records and back to the state it had before once the last one stops. The hub must go before
// the keyboard and the hotkeys it is given. Main thread only.
class KeyRecordingHub final : public QObject {
    Q_OBJECT
public:
    // Either may be null: without a keyboard the recorders hear only the program's own windows,
    // without hotkeys nothing is switched.
    KeyRecordingHub(KeyboardCapture* keyboard, GlobalHotkeys* hotkeys, QObject* parent = nullptr);
    ~KeyRecordingHub() override;

    KeyboardCapture* keyboard() const { return m_keyboard; }
    bool isAnyRecording() const { return !m_recording.empty(); }

    // Called by the sessions as they start and stop.
    void began(KeyRecorderSession* session);
    void ended(KeyRecorderSession* session);

private:
    KeyboardCapture* m_keyboard;
    GlobalHotkeys* m_hotkeys;
    std::set<KeyRecorderSession*> m_recording;
    bool m_ringHotkeyWasEnabled = false;
};

} // namespace tessarune
