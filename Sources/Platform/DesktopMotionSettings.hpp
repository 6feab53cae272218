#pragma once

#include <QObject>

namespace tessarune {

// The desktop's "reduce motion" preference. Implementations read it once at start and again when
// the desktop reports a change; reading `reduceMotion()` never blocks and starts nothing.
class DesktopMotionSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopMotionSettings() override = default;

    virtual bool reduceMotion() const = 0;

signals:
    void reduceMotionChanged(bool reduceMotion);
};

} // namespace tessarune
