#pragma once

#include "Data/Models/SelectableDevice.hpp"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace tessarune {

class AppCatalog;
class AppIconLoader;
class DesktopAppIndex;
class IconFileChooser;
class KeyRecordingHub;

// What the Settings window's editors offer to choose from: the recorders' hub, the applications and
// their icons, the icon import's file dialog, and the lists of the device, Shortcut, Wi-Fi and folder
// choosers (asked again on every opening). Each may be missing: a key field then hears the window's
// own keys only, an application or icon field opens no picker, the import is off, and a chooser lists
// nothing (a macro step's field is then a plain name field).
struct ChooserServices {
    KeyRecordingHub* recording = nullptr;
    DesktopAppIndex* apps = nullptr; // application names
    AppCatalog* appCatalog = nullptr;
    AppIconLoader* appIcons = nullptr;
    std::shared_ptr<IconFileChooser> iconFiles{};
    std::function<QCoro::Task<std::vector<SelectableDevice>>()> devices{};
    std::function<QCoro::Task<QStringList>()> recipes{};
    std::function<QCoro::Task<QStringList>()> wifiNetworks{};
    std::function<QCoro::Task<QStringList>()> shortcutFolders{};
};

} // namespace tessarune
