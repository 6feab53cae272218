#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Runs Shortcuts and lists them for the pickers and the ring's folder menus.
// Called on the main thread; operations resume there.
class ShortcutRunnerProtocol {
public:
    virtual ~ShortcutRunnerProtocol() = default;

    // Feeds the clipboard's text to the Shortcut when asked; throws when the run fails.
    virtual QCoro::Task<> run(QString name, bool passClipboard) = 0;
    // The listings never fail.
    virtual QCoro::Task<QStringList> list() = 0;
    virtual QCoro::Task<QStringList> folders() = 0;
    virtual QCoro::Task<QStringList> list(QString folder) = 0;

    // Runs without the clipboard.
    QCoro::Task<> run(QString name);
};

} // namespace tessarune
