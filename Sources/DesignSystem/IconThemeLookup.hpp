#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessarune::IconThemeLookup {

// Where an icon name leads in the icon folders: an absolute path as it is, else the theme's and
// hicolor's largest or scalable image of that name, else the pixmaps folder. Looks at names only,
// opens no file (so it never blocks on a FIFO or a device). Any thread.
std::optional<QString> locate(const QString& icon, const QStringList& themes, const QStringList& bases);
// The icon folders of the data folders, in the order of precedence. Any thread.
QStringList bases();
// The themes looked in: the desktop's own, then hicolor. Main thread.
QStringList themes();

} // namespace tessarune::IconThemeLookup
