#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;

namespace tessarune {

class HotkeyPracticeGate;
class MotionAnimation;

// The practice card of the onboarding: shows the modifiers and key being pressed and recognises one
// exact combination. Keys come from two places while it is shown: the onboarding window's own key
// events (an application event filter) and, through the practice gate, the presses that the
// program's global grab takes before any window sees them. A match turns the card green, is
// consumed, and calls the success action 0.9 s later, once.
class LiveHotkeyPractice : public QWidget {
    Q_OBJECT
public:
    static constexpr int successDelayMs = 900;

    LiveHotkeyPractice(std::uint64_t targetMods, std::uint16_t targetKeyCode, std::function<void()> onSuccess,
                       bool reduceMotion, HotkeyPracticeGate* gate, QWidget* parent = nullptr);
    ~LiveHotkeyPractice() override;

    // The held modifiers and the pressed key as every combination is written ("Ctrl+Shift+Space").
    static QString display(std::uint64_t mods, std::optional<std::uint16_t> keyCode);
    QString displayTarget() const;

    // One keyboard event in stored terms: a key press (with its key code) or a change of the held
    // modifiers (without one). Updates the live label; answers whether the event is consumed.
    bool handle(std::uint64_t flags, std::optional<std::uint16_t> keyCode);

    const QString& liveLabel() const { return m_liveLabel; }
    bool succeeded() const { return m_success; }
    bool isMonitoring() const { return m_monitoring; }
    QString cardText() const;
    QString instructionText() const;
    QWidget* card() const;
    // The card's scale for a state, and the one drawn now.
    static double cardScale(bool success, bool reduceMotion);
    double currentCardScale() const { return m_cardScale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Card;

    void start();
    void stop();
    void updateGate();
    // A key event of this window in stored terms; nothing for keys this practice ignores.
    bool handleQtKey(const QKeyEvent& event);
    void refresh();

    std::uint64_t m_targetMods;
    std::uint16_t m_targetKeyCode;
    std::function<void()> m_onSuccess;
    bool m_reduceMotion;
    QPointer<HotkeyPracticeGate> m_gate;
    QString m_liveLabel;
    bool m_success = false;
    bool m_monitoring = false;
    QPointer<QWidget> m_watchedWindow;
    double m_cardScale = 1.0;
    Card* m_card = nullptr;
    QLabel* m_instruction = nullptr;
    MotionAnimation* m_scaleAnimation = nullptr;
};

} // namespace tessarune
