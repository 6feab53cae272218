#pragma once

#include "Data/Models/LurelIcon.hpp"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class QObject;
class QWidget;

namespace tessarune {

class SVGIconStore;

// Which kind of file an icon import takes.
enum class IconFileKind { svg, image };

// Chooses the file of an icon import without blocking: `done` is called later on the main thread
// with the chosen path, or with nothing when the user cancelled. Tests give a fake.
class IconFileChooser {
public:
    virtual ~IconFileChooser() = default;
    virtual void choose(IconFileKind kind, QWidget* parent, std::function<void(std::optional<QString>)> done) = 0;
};

// The real file dialog, opened with open() (never exec()).
class DialogIconFileChooser final : public IconFileChooser {
public:
    void choose(IconFileKind kind, QWidget* parent, std::function<void(std::optional<QString>)> done) override;
    static QString title(IconFileKind kind);
    static QStringList mimeTypeFilters(IconFileKind kind);
};

// Why an icon file was refused.
class IconImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one icon import that the inspector, the menu header and the library use.
namespace IconImport {

inline constexpr qint64 maximumBytes = 10 * 1024 * 1024;

// The line written to standard output when an import fails, up to the reason.
QString failurePrefix(IconFileKind kind);
// Checks the file (a regular file, at most `maximumBytes`, a decodable SVG or image) and copies it
// into the store. Blocking: call it off the main thread. Throws IconImportError or SVGIconError.
LurelIcon importFile(IconFileKind kind, const QString& path, const SVGIconStore& store);
// The whole road: the chooser, then the check and copy on a worker thread, then `onIcon` on the main
// thread while `receiver` still exists. A refusal writes the failure line and changes nothing.
void run(IconFileChooser& chooser, IconFileKind kind, QWidget* parent, QObject* receiver, const SVGIconStore& store,
         std::function<void(const LurelIcon&)> onIcon);
// The same, with the failure line starting with `failurePrefix` instead.
void run(IconFileChooser& chooser, IconFileKind kind, QWidget* parent, QObject* receiver, const SVGIconStore& store,
         const QString& failurePrefix, std::function<void(const LurelIcon&)> onIcon);

} // namespace IconImport

} // namespace tessarune
