#pragma once

#include "Data/Models/LurelIcon.hpp"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class QLabel;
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
    // The dialog's file filters, the one it opens on first: for pictures, every kind read at once.
    static QStringList nameFilters(IconFileKind kind);

private:
    static void open(IconFileKind kind, QWidget* parent, std::function<void(std::optional<QString>)> done);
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
// The content of the file, read from one open file and checked (a regular file, at most
// `maximumBytes`, a decodable SVG or image, an SVG without what it refers to outside itself).
// Blocking but never on a FIFO or a device: call it off the main thread. Throws IconImportError.
QByteArray checkedContent(IconFileKind kind, const QString& path);
// Writes checked content into the store under a new name. Throws SVGIconError.
LurelIcon store(IconFileKind kind, const QByteArray& content, const QString& path, const SVGIconStore& icons);
// Both of the above. Throws IconImportError or SVGIconError.
LurelIcon importFile(IconFileKind kind, const QString& path, const SVGIconStore& icons);

// What the editor shows beside its icon button when an import fails.
QString failureMessage();
// The caption beside `anchor` that tells of a failed import (made on first use, in the anchor's row),
// or nothing. Hidden again by a later import that succeeds.
QLabel* failureLabel(QWidget* anchor);

// The whole road: the chooser, then the check on a worker thread, then, while `receiver` still
// exists, the copy and `onIcon` on the main thread (an editor gone by then leaves no file behind).
// A refusal writes the failure line, shows the failure message beside `anchor` and changes nothing.
void run(IconFileChooser& chooser, IconFileKind kind, QWidget* parent, QObject* receiver, const SVGIconStore& store,
         std::function<void(const LurelIcon&)> onIcon, QWidget* anchor = nullptr);
// The same, with the failure line starting with `failurePrefix` instead.
void run(IconFileChooser& chooser, IconFileKind kind, QWidget* parent, QObject* receiver, const SVGIconStore& store,
         const QString& failurePrefix, std::function<void(const LurelIcon&)> onIcon, QWidget* anchor = nullptr);

} // namespace IconImport

} // namespace tessarune
