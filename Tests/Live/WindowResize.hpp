#pragma once

#include "Live/LiveSupport.hpp"

#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

namespace tessarune::live {

// What xdotool prints for `arguments` (within 10 s).
inline QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The active window (Settings) made `size` by the window manager; its place on the screen then, or
// an empty rectangle when it does not become so.
inline QRect resizeActiveWindow(QSize size) {
    const QString window = xdotool({QStringLiteral("getactivewindow")}).trimmed();
    if (window.isEmpty()) {
        return {};
    }
    QRect placed;
    waitUntil([&] {
        xdotool({QStringLiteral("windowsize"), window, QString::number(size.width()), QString::number(size.height())});
        return waitUntil([&] {
            QMap<QString, int> shell;
            for (const QString& line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n')) {
                shell.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
            }
            placed = QRect(shell.value(QStringLiteral("X")), shell.value(QStringLiteral("Y")), shell.value(QStringLiteral("WIDTH")),
                           shell.value(QStringLiteral("HEIGHT")));
            return placed.size() == size;
        }, 3000);
    });
    return placed.size() == size ? placed : QRect();
}

} // namespace tessarune::live
