/*
 * Answers from the shared pixmap cache, or starts one background job per icon, size and scale and
 * answers null. The job works on copies and returns a QImage; a watcher hands it back on the
 * loader's own thread, where finished() turns it into a pixmap, stores it and emits iconReady().
 * Views then repaint and find it in the cache. The pending and logged sets are touched on that
 * thread alone, so they need no lock.
 */
#include "DesignSystem/Components/AppIconLoader.hpp"

#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/IconThemeLookup.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/PictureDecodes.hpp"

#include <QFutureWatcher>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

namespace tessarune {

namespace {

// The kind number of application icons in the shared cache, apart from the item icon kinds.
constexpr int appIconCacheKind = 100;
const QString genericIconName = QStringLiteral("application-x-executable");

QString sizeKey(const QString& icon, int side, qreal dpr) {
    // For example "editor", newline, "32@2". The newline lets finished() cut the name out again,
    // so it has to come right after the name.
    return icon + u'\n' + QString::number(side) + u'@' + QString::number(dpr);
}

} // namespace

AppIconLoader::AppIconLoader(IconPixmapCache& cache, QObject* parent)
    : QObject(parent), m_cache(cache), m_themes(IconThemeLookup::themes()), m_bases(IconThemeLookup::bases()) {}

AppIconLoader::~AppIconLoader() = default;

AppIconLoader& AppIconLoader::shared() {
    // Held by pointer and never deleted, so no destructor runs while the program's statics are
    // going down.
    static AppIconLoader* loader = new AppIconLoader(IconPixmapCache::shared());
    return *loader;
}

std::optional<QString> AppIconLoader::locate(const QString& icon, const QStringList& themes, const QStringList& bases) {
    return IconThemeLookup::locate(icon, themes, bases);
}

QImage AppIconLoader::decode(const QString& path, int pixels) {
    const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ||
                     path.endsWith(QStringLiteral(".svgz"), Qt::CaseInsensitive);
    const IconFileContent content = LurelIconRenderer::readFile(path, svg, pixels);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (svg) {
        QSvgRenderer renderer(content.svg);
        if (content.svg.isEmpty() || !renderer.isValid()) {
            return {};
        }
        QPainter painter(&image);
        // A drawing that states no size of its own counts as square.
        const QSizeF natural = renderer.defaultSize().isEmpty() ? QSizeF(1, 1) : QSizeF(renderer.defaultSize());
        renderer.render(&painter, LurelIconRenderer::fitted(natural, QRectF(0, 0, pixels, pixels)));
        return image;
    }
    if (content.image.isNull()) {
        return {};
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(LurelIconRenderer::fitted(QSizeF(content.image.size()), QRectF(0, 0, pixels, pixels)),
                      content.image);
    return image;
}

const QPixmap* AppIconLoader::pixmap(const QString& icon, int side, qreal devicePixelRatio) {
    // 24 at a ratio of 1.25 gives 30 pixels. At least 1, since a side of 0 would make a null
    // image.
    const int pixels = qMax(1, qRound(side * devicePixelRatio));
    // finished() builds this same key from the same values; if the two differ, the stored icon is
    // never found and is decoded again at each painting.
    const IconCacheKey cacheKey{appIconCacheKind, icon, 0, QSize(pixels, pixels), devicePixelRatio, 0};
    if (const QPixmap* found = m_cache.find(cacheKey)) {
        return found;
    }
    const QString key = sizeKey(icon, side, devicePixelRatio);
    // Many cells may ask for one icon before it is in; they share the first job.
    if (m_pending.contains(key)) {
        return nullptr;
    }
    m_pending.insert(key);
    auto* watcher = new QFutureWatcher<Decoded>(this);
    // Connected before the future is set, so that a job that ends at once is still heard. The
    // watcher is deleted later because this runs inside its own signal.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, side, devicePixelRatio] {
        watcher->deleteLater();
        finished(watcher->result(), side, devicePixelRatio);
    });
    watcher->setFuture(PictureDecodes::run([icon, key, pixels, themes = m_themes, bases = m_bases] {
        Decoded decoded{key, {}, {}};
        std::optional<QString> path = locate(icon, themes, bases);
        if (path) {
            decoded.image = decode(*path, pixels);
            if (decoded.image.isNull()) {
                // Set only for a file that was found but not decoded: a name that leads nowhere
                // falls back without a log line.
                decoded.failedPath = *path;
            }
        }
        if (decoded.image.isNull()) {
            if (const auto generic = locate(genericIconName, themes, bases)) {
                decoded.image = decode(*generic, pixels);
            }
        }
        return decoded;
    }));
    return nullptr;
}

void AppIconLoader::finished(const Decoded& decoded, int side, qreal devicePixelRatio) {
    m_pending.remove(decoded.key);
    if (!decoded.failedPath.isEmpty() && !m_loggedFailures.contains(decoded.failedPath)) {
        m_loggedFailures.insert(decoded.failedPath);
        AppLog::ui().warning(
            QStringLiteral("Application icon %1 cannot be read; showing the generic icon").arg(decoded.failedPath));
    }
    const QString icon = decoded.key.section(u'\n', 0, 0);
    const int pixels = qMax(1, qRound(side * devicePixelRatio));
    QPixmap pixmap;
    if (!decoded.image.isNull()) {
        // Converted here and not in the job, because a QPixmap belongs to the GUI thread.
        pixmap = QPixmap::fromImage(decoded.image);
    } else {
        // No generic icon in the theme either: the symbol the icon view uses for a missing application.
        pixmap = QPixmap(pixels, pixels);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        LurelIconRenderer renderer;
        IconStyle style;
        style.font.setPixelSize(qMax(1, qRound(pixels / LurelIconRenderer::symbolScale)));
        style.foreground = LurelColors::textOnLight;
        renderer.paint(painter, QRectF(0, 0, pixels, pixels), LurelIcon::sfSymbol(QStringLiteral("app.dashed")), style);
    }
    // Set after the painting above, which counts in device pixels: 48 pixels at a ratio of 2 then
    // draw as 24.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A fallback is stored under the asked name too, so a missing icon is not searched for again
    // while it stays cached.
    m_cache.insert(IconCacheKey{appIconCacheKind, icon, 0, QSize(pixels, pixels), devicePixelRatio, 0}, pixmap);
    // Comes after the insert, or the repaint it causes could miss the pixmap.
    emit iconReady();
}

} // namespace tessarune
