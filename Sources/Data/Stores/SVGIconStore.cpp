/*
 * Copies icon content into files of its own and finds those files again. Both imports go through
 * import, which creates the folder, writes the file and builds the icon from the bare file name.
 * Looking up goes the other way: url takes the name out of the icon, checks it and joins it to the
 * folder as it is now. Because the folder is not part of the icon, it can differ between runs
 * without changing stored icons.
 */
#include "Data/Stores/SVGIconStore.hpp"

#include "Utilities/AppPaths.hpp"
#include "Utilities/UuidText.hpp"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace tessarune {

SVGIconError::SVGIconError(Kind kind, const QString& path)
    : std::runtime_error([&] {
        // The text is built in a lambda because the base class needs it before the members exist.
        switch (kind) {
        case Kind::sourceUnreadable:
            return QStringLiteral("Cannot read the picked file %1").arg(path).toStdString();
        case Kind::directoryCreationFailed:
            return QStringLiteral("Cannot create the icons folder %1").arg(path).toStdString();
        case Kind::writeFailed:
            return QStringLiteral("Cannot write the icon file %1").arg(path).toStdString();
        case Kind::applicationSupportUnavailable:
            break;
        }
        return std::string("No folder for the program's data");
    }())
    , m_kind(kind)
    , m_path(path) {}

bool SVGIconStore::isPlainFileName(const QString& name) {
    // Two dots are refused anywhere, so "a..b.svg" fails as well, while "a.b.svg" passes.
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(u'/') && !name.contains(QChar(0)) &&
           !name.contains(QLatin1String(".."));
}

QString SVGIconStore::iconsDirectory(bool creatingIfNeeded) const {
    const QString base = m_baseDirectory ? *m_baseDirectory : AppPaths::dataDir();
    if (base.isEmpty()) {
        throw SVGIconError(SVGIconError::Kind::applicationSupportUnavailable, QString());
    }
    const QString folder = base + QStringLiteral("/Icons");
    if (creatingIfNeeded && !AppPaths::ensureDir(folder)) {
        throw SVGIconError(SVGIconError::Kind::directoryCreationFailed, folder);
    }
    return folder;
}

LurelIcon SVGIconStore::import(const QByteArray& content, const QString& extension,
                               LurelIcon (*make)(const QString&)) const {
    const QString folder = iconsDirectory(true);
    const QString name = uuidText(QUuid::createUuid()) + u'.' + extension;
    const QString path = folder + u'/' + name;
    // A new file only: whatever already stands under the name is never written through.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw SVGIconError(SVGIconError::Kind::writeFailed, path);
    }
    // QFile buffers its writes, so a full disk may show only at the flush. A partly written file
    // is removed so that no truncated icon stays behind.
    if (file.write(content) != content.size() || !file.flush()) {
        file.remove();
        throw SVGIconError(SVGIconError::Kind::writeFailed, path);
    }
    file.close();
    return make(name);
}

LurelIcon SVGIconStore::importSVG(const QByteArray& content) const {
    return import(content, QStringLiteral("svg"), &LurelIcon::svg);
}

LurelIcon SVGIconStore::importImage(const QByteArray& content, const QString& pickedPath) const {
    // The extension is what follows the last dot of the name; a leading dot alone starts no extension.
    const QString fileName = QFileInfo(pickedPath).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // "Photo.JPG" gives "jpg"; ".png" (dot at 0) and "photo." both give an empty extension, which
    // becomes "png" below.
    const QString extension = dot > 0 ? fileName.mid(dot + 1).toLower() : QString();
    return import(content, extension.isEmpty() ? QStringLiteral("png") : extension, &LurelIcon::image);
}

std::optional<QString> SVGIconStore::url(const LurelIcon& icon) const {
    std::optional<QString> name = icon.svgFileName();
    if (!name) {
        name = icon.imageFileName();
    }
    if (!name || !isPlainFileName(*name)) {
        return std::nullopt;
    }
    QString folder;
    try {
        // Passing false keeps a lookup from creating the folder; a missing folder just fails the
        // file check below.
        folder = iconsDirectory(false);
    } catch (const SVGIconError&) {
        return std::nullopt;
    }
    const QString path = folder + u'/' + *name;
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return path;
}

} // namespace tessarune
