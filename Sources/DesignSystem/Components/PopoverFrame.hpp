#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

namespace tessarune {

class PopupCloseGuard;

// A popover of the Settings window: a popup window of a fixed width on the elevated light
// background, opened below its anchor and kept on the anchor's screen. A click outside it or Escape
// closes it; closed() then tells its owner, which keeps its own "showing" state. It deletes itself
// once hidden, so every opening starts with fresh content. It opens with the focus in the content's
// first shown search field, else in its first control the keyboard reaches, and tells screen readers
// it opened, under the content's accessible name; Escape gives the focus back to the anchor.
// It stays up through the toolkit's closing of every popup while the program only seems to be in the
// background (PopupCloseGuard); its owner closes it with dismiss().
class PopoverFrame : public QFrame {
    Q_OBJECT
public:
    // Space between the anchor's edge and the popover.
    static constexpr int anchorGap = 4;

    // Where a popover of `size` goes for an anchor at `anchor` (global coordinates) on a screen whose
    // usable area is `screen`, in the anchor's `window`: centred under the anchor, else above it when
    // only there it fits. Inside the window where it fits: moved sideways as far as needed, and below
    // the anchor, else above it, else as low as the window lets it; then moved sideways and up or
    // down as far as needed to stay on the screen.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& screen, const QRect& window = QRect());

    // `content` is laid out with `padding` on every side, the frame `width` wide.
    PopoverFrame(QWidget* content, int width, int padding, QWidget* anchor);

    QWidget* content() const { return m_content; }
    // The popover that holds `widget`, or null.
    static PopoverFrame* holding(const QWidget* widget);
    // Shows the popover at its place by the anchor.
    void open();
    // Places it again (after the content's height changed).
    void reposition();
    // Closes it as Escape does, the keys back on the anchor.
    void closeToAnchor();
    // Closes it on its owner's behalf, whether the program is in front or not.
    void dismiss();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* firstKeyboardControl() const;

    QWidget* m_content;
    QPointer<QWidget> m_anchor;
    PopupCloseGuard* m_guard;
    bool m_reported = false;
};

} // namespace tessarune
