#include "DesignSystem/LurelIconRenderer.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/IconThemeLookup.hpp"
#include "DesignSystem/SymbolGlyphs.hpp"
#include "DesignSystem/Typography.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Utilities/SafeFileRead.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessarune {

namespace {

const QString questionmark = QStringLiteral("questionmark");
const QString appDashed = QStringLiteral("app.dashed");
const QString photo = QStringLiteral("photo");

bool isSvgPath(const QString& path) {
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".svgz"), Qt::CaseInsensitive);
}

ResolvedIcon symbol(const QString& name) {
    return {ResolvedIcon::Kind::symbol, name, 0};
}

qint64 modifiedTime(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

QSize devicePixels(const QSizeF& size, qreal dpr) {
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() * dpr))),
                 std::max(1, static_cast<int>(std::lround(size.height() * dpr))));
}

// Places a pixmap's top-left corner on a whole device pixel so that it is copied, not resampled.
QPointF snapped(const QPointF& point, qreal dpr) {
    return QPointF(std::round(point.x() * dpr) / dpr, std::round(point.y() * dpr) / dpr);
}

qreal ratioOf(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// Renders an SVG into `pixels`, painted wholly in `tint` (only its shape counts).
QPixmap tintedSvg(QSvgRenderer& renderer, const QSize& pixels, qreal dpr, const QColor& tint) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

LurelIconRenderer::LurelIconRenderer(FileResolver files, DesktopAppIndex* apps, IconPixmapCache* cache,
                                     const SymbolGlyphs* glyphs)
    : m_files(std::move(files))
    , m_apps(apps)
    , m_cache(cache)
    , m_glyphs(glyphs) {}

LurelIconRenderer::~LurelIconRenderer() = default;

IconPixmapCache& LurelIconRenderer::cache() const {
    return m_cache ? *m_cache : IconPixmapCache::shared();
}

const SymbolGlyphs& LurelIconRenderer::glyphs() const {
    return m_glyphs ? *m_glyphs : SymbolGlyphs::shared();
}

double LurelIconRenderer::symbolSide(const QFont& font) {
    return std::round(Typography::pixelSize(font) * symbolScale);
}

QRectF LurelIconRenderer::fitted(const QSizeF& content, const QRectF& box) {
    if (content.isEmpty() || box.isEmpty()) {
        return QRectF(box.center(), QSizeF(0, 0));
    }
    const QSizeF size = content.scaled(box.size(), Qt::KeepAspectRatio);
    QRectF result(QPointF(0, 0), size);
    result.moveCenter(box.center());
    return result;
}

IconFileContent LurelIconRenderer::readFile(const QString& path, bool svg) {
    IconFileContent content;
    const auto read = SafeFileRead::regularFile(path, maximumFileBytes);
    if (read.isFailure()) {
        content.failure = QString::fromLatin1(SafeFileRead::describe(*read.error()));
        return content;
    }
    const QByteArray data = *read.value();
    if (svg) {
        if (auto own = SelfContainedSvg::from(data)) {
            content.svg = std::move(*own);
        } else {
            content.failure = QStringLiteral("not a plain SVG file");
        }
        return content;
    }
    // Whatever the name says: SVG bytes under an image's name are filtered too.
    content.image = SelfContainedSvg::image(data, &content.failure);
    return content;
}

const LurelIconRenderer::Loaded* LurelIconRenderer::loaded(const ResolvedIcon& resolved) const {
    if (resolved.kind == ResolvedIcon::Kind::appIcon && !QDir::isAbsolutePath(resolved.source)) {
        // A theme name: found in the icon folders and read on the worker, like a path.
        const QString key = resolved.source + QStringLiteral("\n0\ntheme");
        return loaded(key, [name = resolved.source, themes = IconThemeLookup::themes(),
                            bases = IconThemeLookup::bases()] {
            const std::optional<QString> path = IconThemeLookup::locate(name, themes, bases);
            if (!path) {
                return IconFileContent{{}, {}, QStringLiteral("no icon of that name in the icon folders")};
            }
            return readFile(*path, isSvgPath(*path));
        });
    }
    const bool svg = resolved.kind == ResolvedIcon::Kind::svgFile ||
                     (resolved.kind == ResolvedIcon::Kind::appIcon && isSvgPath(resolved.source));
    return loaded(resolved.source, resolved.modified, svg);
}

const LurelIconRenderer::Loaded* LurelIconRenderer::loaded(const QString& path, qint64 modified, bool svg) const {
    const QString key = path + QLatin1Char('\n') + QString::number(modified) + (svg ? u'\n' : u'\t');
    return loaded(key, [path, svg] { return readFile(path, svg); });
}

const LurelIconRenderer::Loaded* LurelIconRenderer::loaded(const QString& key,
                                                           std::function<IconFileContent()> read) const {
    if (const Loaded* found = m_loaded.object(key)) {
        return found;
    }
    if (m_loading.contains(key)) {
        return nullptr;
    }
    m_loading.insert(key);
    ++m_fileDecodes;
    if (!m_reads) {
        m_reads = std::make_unique<QObject>();
    }
    auto* watcher = new QFutureWatcher<IconFileContent>(m_reads.get());
    QObject::connect(watcher, &QFutureWatcherBase::finished, m_reads.get(), [this, watcher, key] {
        watcher->deleteLater();
        fileRead(key, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(read)));
    return nullptr;
}

void LurelIconRenderer::fileRead(const QString& key, const IconFileContent& content) const {
    m_loading.remove(key);
    auto* entry = new Loaded;
    qsizetype cost = 1;
    QString failure = content.failure;
    if (!content.svg.isEmpty()) {
        auto renderer = std::make_shared<QSvgRenderer>(content.svg);
        if (renderer->isValid() && !renderer->defaultSize().isEmpty()) {
            entry->svg = std::move(renderer);
            cost = std::max<qsizetype>(1, content.svg.size() / 1024);
        } else {
            failure = QStringLiteral("not a readable SVG file");
        }
    } else if (!content.image.isNull()) {
        entry->image = std::make_shared<QImage>(content.image);
        cost = std::max<qsizetype>(1, content.image.sizeInBytes() / 1024);
    }
    if (!entry->svg && !entry->image) {
        AppLog::ui().info(QStringLiteral("Icon file cannot be read: %1 (%2)").arg(key.section(u'\n', 0, 0), failure));
    }
    // Even a picture larger than the whole cache is kept (alone): one left out would be read again
    // at every paint.
    m_loaded.insert(key, entry, std::min(cost, m_loaded.maxCost()));
    drawWhatWasAskedFor();
    if (m_fileLoaded) {
        m_fileLoaded();
    }
}

ResolvedIcon LurelIconRenderer::resolve(const LurelIcon& icon) const {
    switch (icon.kind()) {
    case LurelIcon::Kind::sfSymbol:
        return symbol(icon.text().isEmpty() ? questionmark : icon.text());
    case LurelIcon::Kind::svg: {
        const auto path = m_files ? m_files(icon) : std::nullopt;
        if (!path) {
            return symbol(questionmark);
        }
        ResolvedIcon resolved{ResolvedIcon::Kind::svgFile, *path, modifiedTime(*path)};
        const Loaded* file = loaded(resolved);
        return file && file->svg ? resolved : symbol(questionmark);
    }
    case LurelIcon::Kind::appIcon: {
        const auto entry = m_apps && !icon.text().isEmpty() ? m_apps->entry(icon.text()) : std::nullopt;
        if (!entry || entry->icon.isEmpty()) {
            return symbol(appDashed);
        }
        // A theme name keeps no modification time: which file it leads to is found on the worker.
        qint64 modified = 0;
        if (QDir::isAbsolutePath(entry->icon)) {
            modified = modifiedTime(entry->icon);
            if (modified < 0) {
                return symbol(appDashed);
            }
        }
        const ResolvedIcon resolved{ResolvedIcon::Kind::appIcon, entry->icon, modified};
        const Loaded* file = loaded(resolved);
        return file && (file->svg || file->image) ? resolved : symbol(appDashed);
    }
    case LurelIcon::Kind::emoji:
        return icon.text().isEmpty() ? symbol(questionmark) : ResolvedIcon{ResolvedIcon::Kind::emoji, icon.text(), 0};
    case LurelIcon::Kind::image: {
        const auto path = m_files ? m_files(icon) : std::nullopt;
        if (!path) {
            return symbol(photo);
        }
        ResolvedIcon resolved{ResolvedIcon::Kind::image, *path, modifiedTime(*path)};
        const Loaded* file = loaded(resolved);
        return file && file->image ? resolved : symbol(photo);
    }
    }
    return symbol(questionmark);
}

QSizeF LurelIconRenderer::contentSize(const ResolvedIcon& resolved) const {
    switch (resolved.kind) {
    case ResolvedIcon::Kind::svgFile:
        if (const Loaded* file = loaded(resolved); file && file->svg) {
            const QSvgRenderer& svg = *file->svg;
            return svg.viewBoxF().isEmpty() ? QSizeF(svg.defaultSize()) : svg.viewBoxF().size();
        }
        break;
    case ResolvedIcon::Kind::image:
        if (const Loaded* file = loaded(resolved); file && file->image) {
            return file->image->deviceIndependentSize();
        }
        break;
    case ResolvedIcon::Kind::appIcon:
        return QSizeF(1, 1); // application icons are square
    default:
        break;
    }
    return {};
}

namespace {
QFont emojiFontFor(const IconStyle& style) {
    return Typography::emojiFont(style.pointSize ? *style.pointSize : Typography::pixelSize(style.font));
}
} // namespace

QSizeF LurelIconRenderer::naturalSize(const LurelIcon& icon, const IconStyle& style, const QSizeF& frame) const {
    const ResolvedIcon resolved = resolve(icon);
    switch (resolved.kind) {
    case ResolvedIcon::Kind::symbol: {
        const double side = symbolSide(style.font);
        return {side, side};
    }
    case ResolvedIcon::Kind::emoji:
        return QFontMetricsF(emojiFontFor(style)).size(Qt::TextSingleLine, resolved.source);
    default:
        if (style.pointSize) {
            return {*style.pointSize, *style.pointSize};
        }
        return fitted(contentSize(resolved), QRectF(QPointF(0, 0), frame)).size();
    }
}

void LurelIconRenderer::paint(QPainter& painter, const QRectF& frame, const LurelIcon& icon,
                              const IconStyle& style) const {
    const ResolvedIcon resolved = resolve(icon);
    const bool fromFile = icon.kind() == LurelIcon::Kind::svg || icon.kind() == LurelIcon::Kind::appIcon ||
                          icon.kind() == LurelIcon::Kind::image;
    if (fromFile && resolved.kind == ResolvedIcon::Kind::symbol && !m_loading.isEmpty()) {
        noteDrawWhenIn(icon, frame.size(), ratioOf(painter), style);
    }
    paintResolved(painter, frame, resolved, style);
}

void LurelIconRenderer::noteDrawWhenIn(const LurelIcon& icon, const QSizeF& frame, qreal dpr,
                                       const IconStyle& style) const {
    // A bound: a view that keeps changing its frames while files are read asks for no more than this.
    constexpr std::size_t limit = 64;
    const bool known = std::any_of(m_drawWhenIn.begin(), m_drawWhenIn.end(), [&](const DrawWhenIn& draw) {
        return draw.icon == icon && draw.frame == frame && draw.dpr == dpr && draw.style.pointSize == style.pointSize &&
               draw.style.foreground == style.foreground;
    });
    if (!known && m_drawWhenIn.size() < limit) {
        m_drawWhenIn.push_back({icon, frame, dpr, style});
    }
}

void LurelIconRenderer::drawWhatWasAskedFor() const {
    std::vector<DrawWhenIn> asked = std::exchange(m_drawWhenIn, {});
    for (DrawWhenIn& draw : asked) {
        const ResolvedIcon resolved = resolve(draw.icon);
        if (resolved.kind != ResolvedIcon::Kind::symbol) {
            // Drawn as a paint would draw it: the pixmap it makes stays in the cache.
            QImage scratch(devicePixels(draw.frame, draw.dpr), QImage::Format_ARGB32_Premultiplied);
            scratch.setDevicePixelRatio(draw.dpr);
            scratch.fill(Qt::transparent);
            QPainter painter(&scratch);
            paintResolved(painter, QRectF(QPointF(0, 0), draw.frame), resolved, draw.style);
        } else if (!m_loading.isEmpty()) {
            m_drawWhenIn.push_back(std::move(draw)); // its file may still be on its way
        }
    }
}

void LurelIconRenderer::paintSymbol(QPainter& painter, const QRectF& frame, const QString& name,
                                    const IconStyle& style) const {
    const qreal dpr = ratioOf(painter);
    const double side = symbolSide(style.font);
    QRectF square(QPointF(0, 0), QSizeF(side, side));
    square.moveCenter(frame.center());
    const QSize pixels = devicePixels(square.size(), dpr);
    const IconCacheKey key{static_cast<int>(ResolvedIcon::Kind::symbol), name, 0, pixels, dpr, style.foreground.rgba()};
    if (const QPixmap* hit = cache().find(key)) {
        painter.drawPixmap(snapped(square.topLeft(), dpr), *hit);
        return;
    }
    QSvgRenderer* glyph = style.parseGlyph ? glyphs().renderer(name) : glyphs().parsedRenderer(name);
    if (!glyph) {
        return; // a name outside the vocabulary draws nothing, nor does one not parsed yet
    }
    const QPixmap pixmap = tintedSvg(*glyph, pixels, dpr, style.foreground);
    cache().insert(key, pixmap);
    painter.drawPixmap(snapped(square.topLeft(), dpr), pixmap);
}

void LurelIconRenderer::paintResolved(QPainter& painter, const QRectF& frame, const ResolvedIcon& resolved,
                                      const IconStyle& style) const {
    if (resolved.kind == ResolvedIcon::Kind::symbol) {
        paintSymbol(painter, frame, resolved.source, style);
        return;
    }
    const qreal dpr = ratioOf(painter);

    if (resolved.kind == ResolvedIcon::Kind::emoji) {
        const QFont font = emojiFontFor(style);
        const double fontSize = Typography::pixelSize(font);
        const IconCacheKey key{static_cast<int>(resolved.kind), QString::number(fontSize) + QLatin1Char('\t') + resolved.source,
                               0, QSize(), dpr, 0};
        const QPixmap* hit = cache().find(key);
        QPixmap rendered;
        if (!hit) {
            const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, resolved.source);
            QImage image(devicePixels(textSize, dpr), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::TextAntialiasing);
                p.setFont(font);
                p.setPen(style.foreground);
                p.drawText(QRectF(QPointF(0, 0), textSize), Qt::AlignCenter, resolved.source);
            }
            rendered = QPixmap::fromImage(std::move(image));
            cache().insert(key, rendered);
            hit = &rendered;
        }
        QRectF target(QPointF(0, 0), hit->deviceIndependentSize());
        target.moveCenter(frame.center());
        painter.drawPixmap(snapped(target.topLeft(), dpr), *hit);
        return;
    }

    QRectF box = frame;
    if (style.pointSize) {
        box = QRectF(QPointF(0, 0), QSizeF(*style.pointSize, *style.pointSize));
        box.moveCenter(frame.center());
    }
    const QRectF target = fitted(contentSize(resolved), box);
    if (target.isEmpty()) {
        return;
    }
    const QSize pixels = devicePixels(target.size(), dpr);
    const bool tinted = resolved.kind == ResolvedIcon::Kind::svgFile;
    const IconCacheKey key{static_cast<int>(resolved.kind), resolved.source, resolved.modified, pixels, dpr,
                           tinted ? style.foreground.rgba() : QRgb(0)};
    if (const QPixmap* hit = cache().find(key)) {
        painter.drawPixmap(snapped(target.topLeft(), dpr), *hit);
        return;
    }

    QPixmap pixmap;
    switch (resolved.kind) {
    case ResolvedIcon::Kind::svgFile:
        if (const Loaded* file = loaded(resolved); file && file->svg) {
            pixmap = tintedSvg(*file->svg, pixels, dpr, style.foreground);
        }
        break;
    case ResolvedIcon::Kind::image:
        if (const Loaded* file = loaded(resolved); file && file->image) {
            pixmap = QPixmap::fromImage(file->image->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(dpr);
        }
        break;
    case ResolvedIcon::Kind::appIcon: {
        QPixmap best;
        if (const Loaded* file = loaded(resolved); file && file->svg) {
            QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            file->svg->render(&p, fitted(QSizeF(file->svg->defaultSize()), QRectF(QPointF(0, 0), QSizeF(pixels))));
            p.end();
            best = QPixmap::fromImage(std::move(drawn));
            best.setDevicePixelRatio(dpr);
        } else if (file && file->image) {
            best = QPixmap::fromImage(*file->image);
            best.setDevicePixelRatio(dpr);
        }
        if (!best.isNull()) {
            // The file may be smaller than the frame: scale it to the frame, keeping its proportions.
            const QRectF inner = fitted(best.deviceIndependentSize(), QRectF(QPointF(0, 0), target.size()));
            QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            {
                QPainter p(&canvas);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawPixmap(QRectF(inner.topLeft() * dpr, inner.size() * dpr).toRect(), best);
            }
            pixmap = QPixmap::fromImage(std::move(canvas));
            pixmap.setDevicePixelRatio(dpr);
        }
        break;
    }
    default:
        break;
    }
    if (pixmap.isNull()) {
        // Only an application icon can fail this late: its file gave no image.
        paintSymbol(painter, frame, resolved.kind == ResolvedIcon::Kind::appIcon ? appDashed : questionmark, style);
        return;
    }
    cache().insert(key, pixmap);
    painter.drawPixmap(snapped(target.topLeft(), dpr), pixmap);
}

} // namespace tessarune
