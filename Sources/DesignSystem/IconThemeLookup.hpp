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
// Keeps the toolkit's own theme look-ups (the icons of its dialogs, menus and text fields) out of every
// icon folder where a theme's index is not a regular file: the toolkit reads an index by its name and
// would wait for good on a FIFO there. Main thread, before the first window.
void keepToolkitOffUnreadableIndexes();

} // namespace tessarune::IconThemeLookup
