/*
 * Holds finished icon pixmaps in a QCache weighed in KiB. An event filter on the application
 * empties it when the palette or theme changes, because tinted pixmaps carry their colour with
 * them.
 */
#include "DesignSystem/IconPixmapCache.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QHashFunctions>

namespace tessarune {

size_t qHash(const IconCacheKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.kind, key.source, key.modified, key.pixels.width(), key.pixels.height(),
                      key.devicePixelRatio, key.tint);
}

IconPixmapCache::IconPixmapCache(qsizetype boundKiB, QObject* parent)
    : QObject(parent)
    , m_cache(boundKiB) {
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

IconPixmapCache& IconPixmapCache::shared() {
    static IconPixmapCache* cache = new IconPixmapCache(defaultBoundKiB, QCoreApplication::instance());
    return *cache;
}

// The cache keeps ownership: the pointer is good only until the next insert() or clear(). Null
// means not held.
const QPixmap* IconPixmapCache::find(const IconCacheKey& key) const {
    return m_cache.object(key);
}

void IconPixmapCache::insert(const IconCacheKey& key, const QPixmap& pixmap) {
    // Four bytes a pixel: 64 x 64 costs 16 KiB. A 12 x 12 icon would round down to 0, so the cost
    // is raised to 1.
    const qsizetype bytes = static_cast<qsizetype>(pixmap.width()) * pixmap.height() * 4;
    m_cache.insert(key, new QPixmap(pixmap), std::max<qsizetype>(1, bytes / 1024));
}

void IconPixmapCache::clear() {
    m_cache.clear();
}

bool IconPixmapCache::eventFilter(QObject*, QEvent* event) {
    // Both are rare; each widget receives its own copy, which clears an already empty cache.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange) {
        clear();
    }
    return false;
}

} // namespace tessarune
