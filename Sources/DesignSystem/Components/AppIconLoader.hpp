#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarune {

class IconPixmapCache;

// Application icons for long lists: a desktop entry's Icon= (a theme name or an absolute path) is
// found and decoded on a worker thread and kept in the pixmap cache; until it is in, pixmap() answers
// nothing and the cell draws a placeholder. An unknown name, a missing or damaged file gives the
// generic application icon (a damaged file is logged once). Main thread.
class AppIconLoader : public QObject {
    Q_OBJECT
public:
    explicit AppIconLoader(IconPixmapCache& cache, QObject* parent = nullptr);
    ~AppIconLoader() override;

    static AppIconLoader& shared();

    // The icon at `side` logical pixels, or null while it is being decoded (the request starts then).
    const QPixmap* pixmap(const QString& icon, int side, qreal devicePixelRatio);
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    // Where an icon name leads in the icon folders (see IconThemeLookup). Any thread.
    static std::optional<QString> locate(const QString& icon, const QStringList& themes, const QStringList& bases);

    // Decodes an icon file into a square image of `pixels`; a null image when it cannot be read.
    static QImage decode(const QString& path, int pixels);

signals:
    void iconReady();

private:
    struct Decoded {
        QString key;
        QImage image;
        QString failedPath; // a file that exists but could not be decoded
    };
    void finished(const Decoded& decoded, int side, qreal devicePixelRatio);

    IconPixmapCache& m_cache;
    QSet<QString> m_pending;
    QSet<QString> m_loggedFailures;
    QHash<QString, QPixmap> m_generic; // by size key
    QStringList m_themes;
    QStringList m_bases;
};

} // namespace tessarune
