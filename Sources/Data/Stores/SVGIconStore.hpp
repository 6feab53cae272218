#pragma once

#include "Data/Models/LurelIcon.hpp"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tessarune {

class SVGIconError : public std::runtime_error {
public:
    enum class Kind { sourceUnreadable, directoryCreationFailed, applicationSupportUnavailable, writeFailed };

    SVGIconError(Kind kind, const QString& path);
    Kind kind() const { return m_kind; }
    // The picked file, the icons folder or the icon file being written; empty without a data folder.
    QString path() const { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};

// Imported icon files: the content of a picked SVG or image file (read and checked once by the
// caller, never again by name) is written into the "Icons" folder under a new "<UUID>.<extension>"
// name, and the icon keeps only that name. Files are never removed.
class SVGIconStore {
public:
    // `baseDirectory` holds the Icons folder; without one, the program's data folder does.
    explicit SVGIconStore(std::optional<QString> baseDirectory = std::nullopt)
        : m_baseDirectory(std::move(baseDirectory)) {}

    LurelIcon importSVG(const QByteArray& content) const; // throws SVGIconError
    // The extension is taken from the picked file's name. Throws SVGIconError.
    LurelIcon importImage(const QByteArray& content, const QString& pickedPath) const;

    // The file of an svg or image icon when it exists in the Icons folder. A stored name that is not
    // one plain file name (a path separator, "..", NUL) resolves to nothing. Creates nothing.
    std::optional<QString> url(const LurelIcon& icon) const;

    static bool isPlainFileName(const QString& name);

private:
    QString iconsDirectory(bool creatingIfNeeded) const;
    LurelIcon import(const QByteArray& content, const QString& extension, LurelIcon (*make)(const QString&)) const;

    std::optional<QString> m_baseDirectory;
};

} // namespace tessarune
