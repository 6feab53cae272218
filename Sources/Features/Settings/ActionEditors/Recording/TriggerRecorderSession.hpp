#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessarune {

class KeyRecorderSession;
class KeyRecordingHub;
class TriggerKind;

// The recording state of one trigger recorder, without widgets: a key combination (heard as the key
// recorder hears it, through the same hub) or a mouse button with modifiers becomes a trigger kind.
// While it records, every mouse press in the program's windows comes here and goes no further.
// Presses that cannot trigger (a plain left or right click; A alone, which is the empty combination)
// leave a hint and keep it listening. Main thread only.
class TriggerRecorderSession final : public QObject {
    Q_OBJECT
public:
    explicit TriggerRecorderSession(KeyRecordingHub& hub, QObject* parent = nullptr);
    ~TriggerRecorderSession() override;

    bool isRecording() const;
    std::uint64_t liveModifiers() const;
    // Why the last press was refused; kept after a stop until the next start.
    const std::optional<QString>& hint() const { return m_hint; }

    void toggle();
    void start();
    void stop();

    // One mouse press while recording: the macOS button number and the stored modifier bits.
    void processMouse(std::int64_t button, std::uint64_t modifiers);

    // Shown when A is pressed alone.
    static QString plainAHint();

signals:
    void changed();
    // The accepted trigger; the recording has stopped already.
    void recorded(const tessarune::TriggerKind& kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool acceptsCombination(std::uint16_t keyCode, std::uint64_t modifiers);
    void setHint(std::optional<QString> hint);
    void syncMouseFilter();

    KeyRecorderSession* m_keys;
    std::optional<QString> m_hint;
    bool m_filtering = false;
};

} // namespace tessarune
