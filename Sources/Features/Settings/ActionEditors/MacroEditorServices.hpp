#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tessarune {

class AppCatalog;
class AppIconLoader;
class DesktopAppIndex;
class KeyRecordingHub;

// A text the editors read and write through their host.
struct TextBinding {
    std::function<QString()> read;
    std::function<void(const QString&)> write;
};
struct OptionalTextBinding {
    std::function<std::optional<QString>()> read;
    std::function<void(const std::optional<QString>&)> write;
};

// What the macro editors need of the Settings window. Every member may be missing: a key step then
// has no recorder, an application step no chooser, and a name step a plain field in place of its
// chooser.
struct MacroEditorServices {
    KeyRecordingHub* recording = nullptr;
    DesktopAppIndex* apps = nullptr; // application names
    AppCatalog* appCatalog = nullptr;
    AppIconLoader* appIcons = nullptr;

    // The device, Shortcut and Wi-Fi choosers, made by their owner; each edits the names it is given.
    std::function<QWidget*(TextBinding name, OptionalTextBinding address)> deviceChooser;
    std::function<QWidget*(TextBinding name)> shortcutChooser;
    std::function<QWidget*(TextBinding ssid)> wifiChooser;
};

} // namespace tessarune
