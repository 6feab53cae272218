/*
 * Turns a key combination or a mouse press into a trigger kind. Keys are left to an inner
 * KeyRecorderSession, whose binding and acceptance check are wired back to this class; mouse
 * presses come through an application event filter that is installed while the inner session
 * records. Both ways end in recorded(), and a refusal sets the hint instead. The recording state
 * itself lives in the inner session, and its changed signal keeps the filter in step.
 */
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"

#include "Data/Models/TriggerKind.hpp"
#include "Data/Models/TriggerRecording.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderSession.hpp"
#include "Platform/ModifierMap.hpp"
#include "Platform/MouseButtonMap.hpp"
#include "Utilities/Localization.hpp"

#include <QCoreApplication>
#include <QMouseEvent>

namespace tessarune {

QString TriggerRecorderSession::plainAHint() {
    return L("A キーだけでは使えません。Ctrl・Alt・Shift・Super などを足してください");
}

TriggerRecorderSession::TriggerRecorderSession(KeyRecordingHub& hub, QObject* parent)
    : QObject(parent) {
    KeyRecorderSession::Binding binding;
    // There is no stored combination to show: the binding serves purely to pass a new one on
    // through write.
    binding.read = [] { return std::optional<KeyCombo>(); };
    binding.write = [this](std::optional<KeyCombo> combo) {
        if (combo) {
            emit recorded(TriggerKind::hotkey(*combo));
        }
    };
    m_keys = new KeyRecorderSession(hub, std::move(binding), this);
    // Asked before a combination is taken, so a refusal can leave a hint while the recording goes
    // on.
    m_keys->setAcceptance([this](const KeyCombo& combo) { return acceptsCombination(combo.keyCode(), combo.modifiersRaw()); });
    connect(m_keys, &KeyRecorderSession::changed, this, [this] {
        // The filter is brought up to date first, so listeners of changed() find it matching
        // isRecording().
        syncMouseFilter();
        emit changed();
    });
}

TriggerRecorderSession::~TriggerRecorderSession() {
    if (m_filtering) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool TriggerRecorderSession::isRecording() const { return m_keys->isRecording(); }

std::uint64_t TriggerRecorderSession::liveModifiers() const { return m_keys->liveModifiers(); }

void TriggerRecorderSession::toggle() {
    if (isRecording()) {
        stop();
    } else {
        start();
    }
}

void TriggerRecorderSession::start() {
    if (isRecording()) {
        return;
    }
    // Cleared before the start, so the change the start reports already shows no old refusal.
    m_hint.reset();
    m_keys->start();
}

void TriggerRecorderSession::stop() { m_keys->stop(); }

bool TriggerRecorderSession::acceptsCombination(std::uint16_t keyCode, std::uint64_t modifiers) {
    // Key code 0 without modifiers is also the empty combination, which is never bound.
    if (keyCode == 0 && TriggerRecording::normalized(modifiers) == 0) {
        setHint(plainAHint());
        return false;
    }
    return true;
}

void TriggerRecorderSession::processMouse(std::int64_t button, std::uint64_t modifiers) {
    if (!isRecording()) {
        return;
    }
    const TriggerRecordingResult result = TriggerRecording::fromMouse(button, TriggerRecording::normalized(modifiers));
    if (const TriggerKind* kind = result.acceptedKind()) {
        const TriggerKind accepted = *kind;
        // Stopped before the signal, so a receiver finds the recording over and the keyboard given
        // back.
        stop();
        emit recorded(accepted);
    } else if (const QString* reason = result.rejectionReason()) {
        // No stop here: the user can try another button at once.
        setHint(*reason);
    }
}

void TriggerRecorderSession::setHint(std::optional<QString> hint) {
    m_hint = std::move(hint);
    emit changed();
}

void TriggerRecorderSession::syncMouseFilter() {
    const bool wanted = isRecording();
    // The inner session's changed signal need not mean a start or stop, so the filter is touched
    // just when the state really flips.
    if (wanted == m_filtering) {
        return;
    }
    m_filtering = wanted;
    if (wanted) {
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool TriggerRecorderSession::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Qt sends a double click in place of the second of two quick presses, so it has to count as a
    // press too.
    if (!m_filtering || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)) {
        return QObject::eventFilter(watched, event);
    }
    // Every press in our windows is the recorder's while it records, the one on its own face too.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A button without a number in the map is not recorded, but is still kept from the window
    // under it.
    if (const auto button = MouseButtonMap::macButton(mouse->button())) {
        processMouse(*button, ModifierMap::flagsFromQt(mouse->modifiers()));
    }
    return true;
}

} // namespace tessarune
