#pragma once

#include <QObject>

namespace tessarune {

// Tells when the desktop's screensaver (or screen locker) comes on, so that nothing the program
// holds keeps it from taking the keyboard. Silent where no screensaver service runs. Main thread only.
class ScreenSaverWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenSaverWatch() override = default;

signals:
    void activeChanged(bool active);
};

} // namespace tessarune
