#pragma once

#include <QObject>
#include <QRegion>

class QWindow;

namespace tessarune {

// What a floating window that is not a rectangle needs of the window system: whether a compositing
// manager blends translucent windows, and an input shape so that clicks where the window draws
// nothing reach the windows below.
class FloatingWindowSupport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FloatingWindowSupport() override = default;

    // Known without asking the server; follows the compositor starting and stopping.
    virtual bool compositorRunning() const = 0;
    // `region` in the window's logical coordinates; an empty region lets every click through.
    // The window must have been created. False when it could not be set.
    virtual bool setInputShape(QWindow* window, const QRegion& region) = 0;

signals:
    void compositorRunningChanged(bool running);
};

} // namespace tessarune
