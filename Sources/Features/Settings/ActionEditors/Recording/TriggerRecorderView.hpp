#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace tessarune {

class KeyRecordingHub;
class TriggerKind;
class TriggerRecorderSession;

// The one-line trigger recorder: a click on its face starts listening for a key combination or a
// mouse button with modifiers, a second way to stop is Escape; a refused press shows its reason
// under the face. It stops listening when it is hidden and when it goes away.
class TriggerRecorderView final : public QWidget {
    Q_OBJECT
public:
    explicit TriggerRecorderView(KeyRecordingHub& hub, QWidget* parent = nullptr);
    ~TriggerRecorderView() override;

    TriggerRecorderSession& session() { return *m_session; }
    QAbstractButton* face() const { return m_face; }
    // The texts the face shows now, in order, then the hint when there is one.
    QStringList texts() const;

signals:
    void recorded(const tessarune::TriggerKind& kind);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    TriggerRecorderSession* m_session;
    QAbstractButton* m_face;
    QLabel* m_hint;
};

} // namespace tessarune
