/*
 * Finds the file behind an application icon's name by testing paths, with the folders and themes
 * handed in by the caller. Themes are tried in order and the first that has the icon wins; the
 * pixmaps folders are the last resort.
 */
#include "DesignSystem/IconThemeLookup.hpp"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

namespace tessarune::IconThemeLookup {

namespace {

// "48x48" or "48x48@2" gives 48; "scalable" counts as the largest.
int folderSize(const QString& name) {
    if (name == u"scalable") {
        return 1 << 20;
    }
    // A folder name that does not start with a number, such as "symbolic", gives 0, which still
    // beats the starting -1 in locate().
    return name.section(u'x', 0, 0).toInt();
}

} // namespace

QStringList bases() {
    QStringList bases;
    bases.append(QDir::homePath() + QStringLiteral("/.icons"));
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        bases.append(data + QStringLiteral("/icons"));
    }
    return bases;
}

QStringList themes() {
    QStringList themes;
    const QString theme = QIcon::themeName();
    // With hicolor as the desktop's own theme, it is listed once, not searched twice.
    if (!theme.isEmpty() && theme != u"hicolor") {
        themes.append(theme);
    }
    themes.append(QStringLiteral("hicolor"));
    return themes;
}

std::optional<QString> locate(const QString& icon, const QStringList& themes, const QStringList& bases) {
    if (icon.isEmpty()) {
        return std::nullopt;
    }
    if (QDir::isAbsolutePath(icon)) {
        return QFileInfo::exists(icon) ? std::optional<QString>(icon) : std::nullopt;
    }
    if (icon.contains(u'/')) {
        return std::nullopt; // a relative path names nothing we could find
    }
    static const QStringList extensions = {QStringLiteral(".svg"), QStringLiteral(".png"), QStringLiteral(".xpm")};
    for (const QString& theme : themes) {
        std::optional<QString> best;
        int bestSize = -1;
        for (const QString& base : bases) {
            const QDir themeDir(base + u'/' + theme);
            if (!themeDir.exists()) {
                continue;
            }
            for (const QString& sizeDir : themeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const int size = folderSize(sizeDir);
                // Only a strictly larger folder replaces the best, so of two equal sizes the one
                // in the earlier base stays.
                if (size <= bestSize) {
                    continue;
                }
                for (const QString& extension : extensions) {
                    const QString path = themeDir.filePath(sizeDir + QStringLiteral("/apps/") + icon + extension);
                    if (QFileInfo::exists(path)) {
                        best = path;
                        bestSize = size;
                        break;
                    }
                }
            }
        }
        // Size is compared within one theme only: a 16 pixel image here wins over a scalable one
        // in the next theme.
        if (best) {
            return best;
        }
    }
    for (const QString& base : bases) {
        // The pixmaps folder lies beside the icons folder: "/usr/share/icons" gives
        // "/usr/share/pixmaps/".
        const QString pixmaps = QFileInfo(base).path() + QStringLiteral("/pixmaps/");
        for (const QString& extension : extensions) {
            if (QFileInfo::exists(pixmaps + icon + extension)) {
                return pixmaps + icon + extension;
            }
        }
    }
    return std::nullopt;
}

} // namespace tessarune::IconThemeLookup
