#pragma once

#include <QIcon>
#include <QString>

#include <functional>

namespace tessarune {

// An icon that is looked up when it is first drawn or measured, not when it is made. Looking an icon
// up in the desktop's theme reads the theme's folders and loads the icon plugins; an icon set for
// every window at start-up is needed only once the first window is made.
class IconOnDemand {
public:
    IconOnDemand() = delete;

    // `load` runs once, on the first use of the icon or of a copy of it.
    static QIcon make(std::function<QIcon()> load);
    // The named icon of the desktop's theme (or hicolor's), read as the item icons are: from a regular
    // file only, an SVG without what it refers to outside itself.
    static QIcon fromTheme(const QString& name);
};

} // namespace tessarune
