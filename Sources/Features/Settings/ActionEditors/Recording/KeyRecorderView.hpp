#pragma once

#include "Features/Settings/ActionEditors/Recording/KeyRecorderSession.hpp"

#include <QAbstractButton>
#include <QFont>

namespace tessarune {

// The key recorder field: a click starts recording into the binding, a second click stops it; it
// shows the held modifiers live, the prompt, or the recorded combination. It stops recording when it
// is hidden (its window hides or closes) and when it goes away.
class KeyRecorderView final : public QAbstractButton {
    Q_OBJECT
public:
    KeyRecorderView(KeyRecordingHub& hub, KeyRecorderSession::Binding binding, QWidget* parent = nullptr);
    ~KeyRecorderView() override;

    KeyRecorderSession& session() { return *m_session; }
    // The texts the field shows now, in order (what the paint draws).
    QStringList texts() const;

    // Refuses the empty keystroke (a plain A, which stands for "not set up"): the recording goes on
    // and says why.
    void refuseEmptyKeystroke();
    // The monospaced font of the combination and of the held modifiers.
    const QFont& comboFont() const { return m_comboFont; }
    void setComboFont(const QFont& font);

    // The refusal's hint shown now, empty while there is none.
    QString hint() const { return m_hint; }

    // Shows the binding's value again, to the eye and to screen readers, after it changed elsewhere
    // (a library pick).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Its texts wrap onto further lines rather than being cut when the field is narrow.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    KeyRecorderSession* m_session;
    QString m_hint;
    QFont m_comboFont;
};

} // namespace tessarune
