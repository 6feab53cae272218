#pragma once

#include <QObject>

class QTimer;
class QWidget;

namespace tessarune {

// Keeps a popup up through the toolkit's closing of every popup when it takes the program to be in the
// background. On X11 a popup takes the keyboard as it opens; the window in front is told it lost the
// keys and the popup that it has them, and on a busy machine the toolkit can take the first without
// the second for a moment and close the popup under the user's keys. So a close asked while the program
// is not in front is refused, unless the popup is closed on purpose: a press outside it, Escape, or
// closeOnPurpose(). Is the program still not in front `graceMs` after such a refusal, the popup closes
// then.
class PopupCloseGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int graceMs = 1000;

    // Watches `popup` (a Qt::Popup window); a child of it.
    explicit PopupCloseGuard(QWidget* popup);

    // Closes the popup, whether the program is in front or not.
    void closeOnPurpose();
    // Whether it was closed by a press outside it, Escape or closeOnPurpose().
    bool closedOnPurpose() const { return m_onPurpose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_popup;
    QTimer* m_backgroundCheck;
    bool m_onPurpose = false;
};

} // namespace tessarune
