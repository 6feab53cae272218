#pragma once

#include <QAbstractButton>

namespace tessarune {

// The close control of a window that draws its own title area (no window manager bar): a small
// round button with a cross that closes the window it sits in, on the window's Tab chain. The
// pointer over it shows its backing; a screen reader reads it as "閉じる".
class WindowCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 22;
    // Where it sits: this far in from the window's top and right edges.
    static constexpr int inset = 10;

    explicit WindowCloseButton(QWidget* parent);

    // Moves it to the top right of its parent.
    void place();
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace tessarune
