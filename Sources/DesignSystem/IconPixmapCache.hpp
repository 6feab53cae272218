#pragma once

#include <QCache>
#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tessarune {

// What one rendered icon depends on: its kind, its source (a name, or a file with its modification
// time), its size in device pixels, the device pixel ratio and the tint (0 for untinted kinds).
struct IconCacheKey {
    int kind = 0;
    QString source;
    qint64 modified = 0;
    QSize pixels;
    qreal devicePixelRatio = 1;
    QRgb tint = 0;

    bool operator==(const IconCacheKey&) const = default;
};

size_t qHash(const IconCacheKey& key, size_t seed = 0) noexcept;

// Rendered icons, bounded by their total size and least recently used first out. Cleared when the
// application's palette or theme changes. Main thread only.
class IconPixmapCache : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype defaultBoundKiB = 16 * 1024;

    explicit IconPixmapCache(qsizetype boundKiB = defaultBoundKiB, QObject* parent = nullptr);

    // The process-wide cache the icon views share.
    static IconPixmapCache& shared();

    const QPixmap* find(const IconCacheKey& key) const;
    void insert(const IconCacheKey& key, const QPixmap& pixmap);
    void clear();

    qsizetype count() const { return m_cache.count(); }
    qsizetype totalKiB() const { return m_cache.totalCost(); }
    qsizetype boundKiB() const { return m_cache.maxCost(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCache<IconCacheKey, QPixmap> m_cache;
};

} // namespace tessarune
