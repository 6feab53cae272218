#pragma once

#include <QObject>

namespace tessarune {

// Reports each change of the desktop's active window, so that what depends on it is read once per
// change instead of at every use. Main thread only.
class ActiveWindowWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when changes cannot be seen (no display): the active window must then be read whenever
    // it is needed.
    virtual bool isWatching() const = 0;

signals:
    void activeWindowChanged();
};

} // namespace tessarune
