#pragma once

#include "Data/Models/Action.hpp"

#include <QString>

namespace tessarune {

class DesktopAppIndex;

// The one-line description of an action that the menu editor shows under an item's title.
// Computed from its input alone; application names are asked of the index every time.
class ActionDescription {
public:
    ActionDescription() = delete;

    static QString subtitle(const Action& action, DesktopAppIndex& apps);

    // The name of the application with this identifier: "未選択" for an empty identifier, the
    // desktop entry's name, else (no entry, or a nameless one) the identifier itself.
    static QString appName(const QString& bundleID, DesktopAppIndex& apps);
    // The desktop-entry id shown for a stored application id: that of the installed application it
    // opens (for the other platform's browser, file manager or settings, the one standing in here),
    // else the id itself; empty for one of those three when nothing here stands in, as that id names
    // no application of this desktop.
    static QString shownAppID(const QString& bundleID, DesktopAppIndex& apps);

    // Texts of more graphemes than this are cut to it and end in "…".
    static constexpr qsizetype textSubtitleLimit = 18;
};

} // namespace tessarune
