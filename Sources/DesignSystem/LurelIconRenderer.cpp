/*
 * Draws and measures icons made from glyph names, emoji, SVG files, pictures and application
 * icons, reading files on a worker. An icon is first resolved; one from a file starts a read and
 * is shown as a symbol until fileRead() has stored the result. Facts about a file are kept apart
 * from its decoded pixels, which a bounded cache may drop and read again. Finished pixmaps go to a
 * second cache, which is looked in first. A draw that came too early is noted and repeated once a
 * file is in, before m_fileLoaded is called.
 */
#include "DesignSystem/LurelIconRenderer.hpp"

#include "Utilities/BoundedDecode.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/IconThemeLookup.hpp"
#include "DesignSystem/SymbolGlyphs.hpp"
#include "DesignSystem/Typography.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Utilities/PictureDecodes.hpp"
#include "Utilities/SafeFileRead.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>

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
    // -1 marks a missing file and stays apart from the 0 that a theme name carries.
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

QSize devicePixels(const QSizeF& size, qreal dpr) {
    // At least one pixel each way: a side of 0.3 points at ratio 1 rounds to 0, and an image
    // without pixels cannot be painted on.
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() * dpr))),
                 std::max(1, static_cast<int>(std::lround(size.height() * dpr))));
}

// Places a pixmap's top-left corner on a whole device pixel so that it is copied, not resampled.
QPointF snapped(const QPointF& point, qreal dpr) {
    // At ratio 1.5, x = 10.5 is device pixel 15.75; it is rounded to 16 and returned as about
    // 10.67.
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
        // The inner scope ends the painter before the image is moved from below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // SourceIn keeps the alpha of what was drawn and takes the colour from the fill, so the
        // SVG's own colours vanish and its soft edges stay.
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

// Scales content up or down to the largest size that fits the box, centred: 200 x 100 in a 32 x 32
// box gives 32 x 16, 8 below the top. Empty content or an empty box gives a rectangle of no size
// at the box's centre, which callers test with isEmpty().
QRectF LurelIconRenderer::fitted(const QSizeF& content, const QRectF& box) {
    if (content.isEmpty() || box.isEmpty()) {
        return QRectF(box.center(), QSizeF(0, 0));
    }
    const QSizeF size = content.scaled(box.size(), Qt::KeepAspectRatio);
    QRectF result(QPointF(0, 0), size);
    result.moveCenter(box.center());
    return result;
}

// Rounds the longer side up to a doubling of smallestDecodedSide, so that nearby sizes share one
// decode instead of each starting its own. Past largestDecodedSide the doubling stops, and the
// picture is scaled up from there when drawn.
int LurelIconRenderer::decodedSide(const QSize& pixels) {
    const int wanted = std::max(pixels.width(), pixels.height());
    int side = smallestDecodedSide;
    while (side < wanted && side < largestDecodedSide) {
        side *= 2;
    }
    return side;
}

// Runs on the worker and uses no member of the renderer. It reports trouble in `failure`, leaving
// both the SVG and the image empty, and fileRead() turns that into facts that are not readable.
IconFileContent LurelIconRenderer::readFile(const QString& path, bool svg, int largestSide) {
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
    content.image = BoundedDecode::image(data, largestSide, &content.failure, &content.natural);
    return content;
}

namespace {

// What a file version is known by: the same for every size it is decoded at.
QString fileKey(const ResolvedIcon& resolved) {
    if (resolved.kind == ResolvedIcon::Kind::appIcon && !QDir::isAbsolutePath(resolved.source)) {
        // A theme name has no file yet, so neither its time nor its type can be part of the key.
        return resolved.source + QStringLiteral("\n0\ntheme");
    }
    const bool svg = resolved.kind == ResolvedIcon::Kind::svgFile ||
                     (resolved.kind == ResolvedIcon::Kind::appIcon && isSvgPath(resolved.source));
    // The last character tells loaded() how to read the file: a line feed for SVG, a tab for a
    // picture. It also keeps the two readings of one file apart. A changed modification time makes
    // a new key, so an edited file is read afresh.
    return resolved.source + QLatin1Char('\n') + QString::number(resolved.modified) + (svg ? u'\n' : u'\t');
}

// The side to decode a picture at when the drawn size is not known: a 32 point icon on the
// densest screen.
int anySide() {
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return LurelIconRenderer::decodedSide(devicePixels(QSizeF(32, 32), dpr));
}

} // namespace

// Answers at once with what is held and starts a read when that is missing or too small; null
// means nothing is held yet. The pointer belongs to m_loaded and lasts until fileRead() next
// inserts an entry, so it must not be kept beyond the current draw.
const LurelIconRenderer::Loaded* LurelIconRenderer::loaded(const ResolvedIcon& resolved, int side) const {
    const QString key = fileKey(resolved);
    if (resolved.kind == ResolvedIcon::Kind::appIcon && !QDir::isAbsolutePath(resolved.source)) {
        // A theme name: found in the icon folders and read on the worker, like a path.
        return loaded(key, side, [name = resolved.source, side, themes = IconThemeLookup::themes(),
                                  bases = IconThemeLookup::bases()] {
            const std::optional<QString> path = IconThemeLookup::locate(name, themes, bases);
            if (!path) {
                return IconFileContent{{}, {}, {}, QStringLiteral("no icon of that name in the icon folders")};
            }
            return readFile(*path, isSvgPath(*path), side);
        });
    }
    const bool svg = key.endsWith(u'\n');
    return loaded(key, side, [path = resolved.source, svg, side] { return readFile(path, svg, side); });
}

const LurelIconRenderer::Loaded* LurelIconRenderer::loaded(const QString& key, int side,
                                                           std::function<IconFileContent()> read) const {
    const Loaded* found = m_loaded.object(key);
    // Side 0 means the entry serves every size. Otherwise pixels decoded within 64 do for a wanted
    // 48, while a wanted 128 starts a new read and gets the smaller ones back meanwhile.
    if (found && (found->side == 0 || found->side >= side)) {
        return found;
    }
    // One read per key at a time, whatever its side. A larger side wanted now is asked for again
    // by the next draw after this read has ended.
    if (m_loading.contains(key)) {
        return found; // a smaller decode meanwhile, if there is one
    }
    m_loading.insert(key, side);
    ++m_fileDecodes;
    // Parent of the watchers and context of their handlers. Once it is destroyed no handler runs,
    // so a read that ends later cannot reach a renderer that is gone.
    if (!m_reads) {
        m_reads = std::make_unique<QObject>();
    }
    auto* watcher = new QFutureWatcher<FileRead>(m_reads.get());
    QObject::connect(watcher, &QFutureWatcherBase::finished, m_reads.get(), [this, watcher, key, side] {
        watcher->deleteLater();
        fileRead(key, side, watcher->result());
    });
    // Taken before the job starts: inside the lambda the current thread would be the worker.
    QThread* drawing = QThread::currentThread();
    watcher->setFuture(PictureDecodes::run([read = std::move(read), drawing] {
        FileRead done{read(), nullptr};
        if (done.content.svg.isEmpty() || PictureDecodes::gaveUpTurn()) {
            return done; // nothing to parse, or this attempt is thrown away: it runs again from the start
        }
        if (PictureDecodes::stopped()) {
            // A parse cannot be stopped once begun: none begins as the program ends.
            done.content.failure = QStringLiteral("the program is ending");
            return done;
        }
        // Parsing decodes every picture the document holds inline: here, never on the thread that
        // draws it.
        done.svg = std::make_shared<QSvgRenderer>(done.content.svg);
        // A QObject can only be handed over by the thread it lives in, so the worker does this
        // itself, after parsing. From here on only the drawing thread may use the renderer.
        done.svg->moveToThread(drawing);
        return done;
    }));
    return found;
}

// Takes in a finished read on the drawing thread, whether it worked or failed. The key leaves
// m_loading first, so that the draws repeated below can start a larger read of the same file and
// can tell whether anything is still on its way.
void LurelIconRenderer::fileRead(const QString& key, int side, const FileRead& read) const {
    m_loading.remove(key);
    const IconFileContent& content = read.content;
    auto* entry = new Loaded;
    Facts facts;
    QString failure = content.failure;
    if (const std::shared_ptr<QSvgRenderer>& renderer = read.svg) {
        if (renderer->isValid() && !renderer->defaultSize().isEmpty()) {
            // The view box gives the proportions; the default size stands in when the document has
            // none.
            facts.natural = renderer->viewBoxF().isEmpty() ? QSizeF(renderer->defaultSize()) : renderer->viewBoxF().size();
            entry->svg = renderer;
        } else {
            failure = QStringLiteral("not a readable SVG file");
        }
    } else if (!content.image.isNull()) {
        entry->image = std::make_shared<QImage>(content.image);
        // The size before any scaling down is kept, so the layout does not depend on the side the
        // picture was decoded at.
        facts.natural = content.natural.isValid() ? QSizeF(content.natural) : content.image.deviceIndependentSize();
        // Decoded whole, it serves every size; scaled down, only sizes up to the square it fits.
        entry->side = content.image.size() == content.natural ? 0 : side;
    }
    facts.readable = entry->svg || entry->image;
    if (!facts.readable) {
        AppLog::ui().info(QStringLiteral("Icon file cannot be read: %1 (%2)").arg(key.section(u'\n', 0, 0), failure));
    }
    // A picture costs its decoded pixels, which its decoded side bounds: however large its file,
    // one never takes the room of the others.
    const qsizetype cost = entry->image ? entry->image->sizeInBytes() / 1024
                                        : (entry->svg ? qsizetype(content.svg.size() / 1024) : 0);
    // Failures are stored too: facts() then answers from here and the same version of a broken
    // file is not read at every paint.
    m_facts.insert(key, facts);
    // QCache deletes an object at once when its cost is above the maximum, so the cost is held to
    // that maximum and a large entry still gets in. The lower limit of 1 makes even a failed read
    // count.
    m_loaded.insert(key, entry, std::clamp<qsizetype>(cost, 1, m_loaded.maxCost()));
    // Must come after both inserts, which the repeated draws look up, and before the callback, so
    // that a view repainting on it finds its pixmaps made.
    drawWhatWasAskedFor();
    if (m_fileLoaded) {
        m_fileLoaded();
    }
}

// No value means not known yet, with a read started or already under way; a value with `readable`
// false means the file was tried and failed. Known facts start no read, even if the pixels have
// been dropped since.
std::optional<LurelIconRenderer::Facts> LurelIconRenderer::facts(const ResolvedIcon& resolved, int side) const {
    if (const auto known = m_facts.constFind(fileKey(resolved)); known != m_facts.cend()) {
        return *known;
    }
    loaded(resolved, side);
    return std::nullopt;
}

ResolvedIcon LurelIconRenderer::resolve(const LurelIcon& icon) const {
    return resolve(icon, anySide());
}

// Chooses what is drawn right now, not what the icon will be in the end: a file icon gives its
// placeholder symbol both while the file is being read and after it has failed. Callers must
// therefore resolve again at each draw. `side` is only the size a first read decodes at.
ResolvedIcon LurelIconRenderer::resolve(const LurelIcon& icon, int side) const {
    switch (icon.kind()) {
    case LurelIcon::Kind::sfSymbol:
        return symbol(icon.text().isEmpty() ? questionmark : icon.text());
    case LurelIcon::Kind::svg: {
        const auto path = m_files ? m_files(icon) : std::nullopt;
        if (!path) {
            return symbol(questionmark);
        }
        ResolvedIcon resolved{ResolvedIcon::Kind::svgFile, *path, modifiedTime(*path)};
        const auto known = facts(resolved, side);
        return known && known->readable ? resolved : symbol(questionmark);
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
            // A missing file is settled here without a read; for the other file kinds the read
            // itself fails.
            if (modified < 0) {
                return symbol(appDashed);
            }
        }
        const ResolvedIcon resolved{ResolvedIcon::Kind::appIcon, entry->icon, modified};
        const auto known = facts(resolved, side);
        return known && known->readable ? resolved : symbol(appDashed);
    }
    case LurelIcon::Kind::emoji:
        return icon.text().isEmpty() ? symbol(questionmark) : ResolvedIcon{ResolvedIcon::Kind::emoji, icon.text(), 0};
    case LurelIcon::Kind::image: {
        const auto path = m_files ? m_files(icon) : std::nullopt;
        if (!path) {
            return symbol(photo);
        }
        ResolvedIcon resolved{ResolvedIcon::Kind::image, *path, modifiedTime(*path)};
        const auto known = facts(resolved, side);
        return known && known->readable ? resolved : symbol(photo);
    }
    }
    return symbol(questionmark);
}

// Gives proportions more than a size, since fitted() scales the result to the box. An empty size
// means there is nothing to place, and fitted() then returns an empty rectangle.
QSizeF LurelIconRenderer::contentSize(const ResolvedIcon& resolved, int side) const {
    switch (resolved.kind) {
    case ResolvedIcon::Kind::svgFile:
    case ResolvedIcon::Kind::image:
        if (const auto known = facts(resolved, side); known && known->readable) {
            return known->natural;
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
    // The point size wins over the style's font, as it does for pictures in imageBox().
    return Typography::emojiFont(style.pointSize ? *style.pointSize : Typography::pixelSize(style.font));
}

// The square an image kind is fitted into: its point size's, else the frame.
QRectF imageBox(const QRectF& frame, const IconStyle& style) {
    if (!style.pointSize) {
        return frame;
    }
    // A point size of 20 in a 32 x 48 frame gives a 20 x 20 box, inset by 6 and 14. The box is not
    // held to the frame and may stand out over it.
    QRectF box(QPointF(0, 0), QSizeF(*style.pointSize, *style.pointSize));
    box.moveCenter(frame.center());
    return box;
}

// The side a picture drawn into `frame` is decoded within.
int sideFor(const QRectF& frame, qreal dpr, const IconStyle& style) {
    // Must follow the same steps as paintResolved(), so that the read started while resolving is
    // at the side the drawing then asks for.
    return LurelIconRenderer::decodedSide(devicePixels(imageBox(frame, style).size(), dpr));
}

} // namespace

// Measures what would be drawn now. A file still being read is measured as its placeholder symbol,
// so a view has to measure again once the file is in.
QSizeF LurelIconRenderer::naturalSize(const LurelIcon& icon, const IconStyle& style, const QSizeF& frame) const {
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const int side = sideFor(QRectF(QPointF(0, 0), frame), dpr, style);
    const ResolvedIcon resolved = resolve(icon, side);
    switch (resolved.kind) {
    case ResolvedIcon::Kind::symbol: {
        const double square = symbolSide(style.font);
        return {square, square};
    }
    case ResolvedIcon::Kind::emoji:
        return QFontMetricsF(emojiFontFor(style)).size(Qt::TextSingleLine, resolved.source);
    default:
        // With a point size the answer is the full square, whatever the picture's proportions;
        // paintResolved() centres the picture in it.
        if (style.pointSize) {
            return {*style.pointSize, *style.pointSize};
        }
        return fitted(contentSize(resolved, side), QRectF(QPointF(0, 0), frame)).size();
    }
}

void LurelIconRenderer::paint(QPainter& painter, const QRectF& frame, const LurelIcon& icon,
                              const IconStyle& style) const {
    const qreal dpr = ratioOf(painter);
    const ResolvedIcon resolved = resolve(icon, sideFor(frame, dpr, style));
    const bool fromFile = icon.kind() == LurelIcon::Kind::svg || icon.kind() == LurelIcon::Kind::appIcon ||
                          icon.kind() == LurelIcon::Kind::image;
    const bool drawn = paintResolved(painter, frame, resolved, style);
    // A symbol here may be a placeholder for good. m_loading does not say whose file is awaited,
    // so a draw may be noted because of another icon's read; drawWhatWasAskedFor() drops it once
    // no read is left.
    if (fromFile && (resolved.kind == ResolvedIcon::Kind::symbol || !drawn) && !m_loading.isEmpty()) {
        noteDrawWhenIn(icon, frame.size(), dpr, style);
    }
}

void LurelIconRenderer::noteDrawWhenIn(const LurelIcon& icon, const QSizeF& frame, qreal dpr,
                                       const IconStyle& style) const {
    // A bound: a view that keeps changing its frames while files are read asks for no more than this.
    constexpr std::size_t limit = 64;
    const bool known = std::any_of(m_drawWhenIn.begin(), m_drawWhenIn.end(), [&](const DrawWhenIn& draw) {
        // Only the parts of the style that shape a file's picture are compared: the point size
        // sets its box and the foreground tints an SVG.
        return draw.icon == icon && draw.frame == frame && draw.dpr == dpr && draw.style.pointSize == style.pointSize &&
               draw.style.foreground == style.foreground;
    });
    if (!known && m_drawWhenIn.size() < limit) {
        m_drawWhenIn.push_back({icon, frame, dpr, style});
    }
}

void LurelIconRenderer::drawWhatWasAskedFor() const {
    // The list is emptied before the loop, because the loop puts unfinished draws back into the
    // member while it walks the copy.
    std::vector<DrawWhenIn> asked = std::exchange(m_drawWhenIn, {});
    for (DrawWhenIn& draw : asked) {
        const QRectF frame(QPointF(0, 0), draw.frame);
        const ResolvedIcon resolved = resolve(draw.icon, sideFor(frame, draw.dpr, draw.style));
        bool drawn = false;
        if (resolved.kind != ResolvedIcon::Kind::symbol) {
            // Drawn as a paint would draw it: the pixmap it makes stays in the cache.
            QImage scratch(devicePixels(draw.frame, draw.dpr), QImage::Format_ARGB32_Premultiplied);
            // paintResolved() reads the ratio from the device, and the ratio is part of the cache
            // key. The frame's position is not, so a draw at the origin makes the very pixmap the
            // real paint will look for.
            scratch.setDevicePixelRatio(draw.dpr);
            scratch.fill(Qt::transparent);
            QPainter painter(&scratch);
            drawn = paintResolved(painter, frame, resolved, draw.style);
        }
        if (!drawn && !m_loading.isEmpty()) {
            m_drawWhenIn.push_back(std::move(draw)); // its file may still be on its way
        }
    }
}

void LurelIconRenderer::paintSymbol(QPainter& painter, const QRectF& frame, const QString& name,
                                    const IconStyle& style) const {
    const qreal dpr = ratioOf(painter);
    // The size comes from the font alone; the frame only gives the centre, and a symbol larger
    // than the frame stands out over it.
    const double side = symbolSide(style.font);
    QRectF square(QPointF(0, 0), QSizeF(side, side));
    square.moveCenter(frame.center());
    const QSize pixels = devicePixels(square.size(), dpr);
    const IconCacheKey key{static_cast<int>(ResolvedIcon::Kind::symbol), name, 0, pixels, dpr, style.foreground.rgba()};
    if (const QPixmap* hit = cache().find(key)) {
        painter.drawPixmap(snapped(square.topLeft(), dpr), *hit);
        return;
    }
    // With `parseGlyph` off, only a glyph parsed earlier is used. Nothing is cached when there is
    // none, so a later paint tries again.
    QSvgRenderer* glyph = style.parseGlyph ? glyphs().renderer(name) : glyphs().parsedRenderer(name);
    if (!glyph) {
        return; // a name outside the vocabulary draws nothing, nor does one not parsed yet
    }
    const QPixmap pixmap = tintedSvg(*glyph, pixels, dpr, style.foreground);
    cache().insert(key, pixmap);
    painter.drawPixmap(snapped(square.topLeft(), dpr), pixmap);
}

// Returns true when the result is final and false when a better one depends on a file still being
// read: paint() then notes the draw, and drawWhatWasAskedFor() keeps it.
bool LurelIconRenderer::paintResolved(QPainter& painter, const QRectF& frame, const ResolvedIcon& resolved,
                                      const IconStyle& style) const {
    if (resolved.kind == ResolvedIcon::Kind::symbol) {
        paintSymbol(painter, frame, resolved.source, style);
        return true;
    }
    const qreal dpr = ratioOf(painter);

    if (resolved.kind == ResolvedIcon::Kind::emoji) {
        const QFont font = emojiFontFor(style);
        const double fontSize = Typography::pixelSize(font);
        // The font size goes into the source text and the pixel size stays empty, so that a hit
        // needs no measuring of the text.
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
            // The local copy is drawn rather than looked up again: a pixmap above the cache's
            // bound is deleted as soon as it is inserted.
            hit = &rendered;
        }
        QRectF target(QPointF(0, 0), hit->deviceIndependentSize());
        target.moveCenter(frame.center());
        painter.drawPixmap(snapped(target.topLeft(), dpr), *hit);
        return true;
    }

    const QRectF box = imageBox(frame, style);
    const int side = decodedSide(devicePixels(box.size(), dpr));
    const QRectF target = fitted(contentSize(resolved, side), box);
    // Nothing to draw and nothing to wait for, hence true.
    if (target.isEmpty()) {
        return true;
    }
    // The key holds the fitted size, not the frame's: a 200 x 100 picture in a 32 x 32 frame at
    // ratio 2 is kept as 64 x 32.
    const QSize pixels = devicePixels(target.size(), dpr);
    const bool tinted = resolved.kind == ResolvedIcon::Kind::svgFile;
    const IconCacheKey key{static_cast<int>(resolved.kind), resolved.source, resolved.modified, pixels, dpr,
                           tinted ? style.foreground.rgba() : QRgb(0)};
    // Looked up before loaded(), so a finished pixmap is drawn without reading its file again even
    // when the decoded pixels have been dropped.
    if (const QPixmap* hit = cache().find(key)) {
        painter.drawPixmap(snapped(target.topLeft(), dpr), *hit);
        return true;
    }

    const QString& fallback = resolved.kind == ResolvedIcon::Kind::appIcon ? appDashed
                              : resolved.kind == ResolvedIcon::Kind::image ? photo
                                                                           : questionmark;
    const Loaded* file = loaded(resolved, side);
    if (!file) {
        paintSymbol(painter, frame, fallback, style); // its pixels were given up for others: read again
        return false;
    }
    // Pixels decoded within a smaller square than this size needs are drawn while the larger decode
    // is read, and not kept.
    const bool sharp = file->side == 0 || file->side >= side;
    QPixmap pixmap;
    switch (resolved.kind) {
    case ResolvedIcon::Kind::svgFile:
        if (file->svg) {
            pixmap = tintedSvg(*file->svg, pixels, dpr, style.foreground);
        }
        break;
    case ResolvedIcon::Kind::image:
        if (file->image) {
            // The proportions are already in `pixels`, through contentSize() and fitted().
            // Ignoring them here fills the pixmap to its exact size, with no row lost to rounding.
            pixmap = QPixmap::fromImage(file->image->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(dpr);
        }
        break;
    case ResolvedIcon::Kind::appIcon: {
        QPixmap best;
        if (file->svg) {
            QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            // The target is square for application icons, so a drawing that is not square is
            // centred with clear margins instead of being stretched.
            file->svg->render(&p, fitted(QSizeF(file->svg->defaultSize()), QRectF(QPointF(0, 0), QSizeF(pixels))));
            p.end();
            best = QPixmap::fromImage(std::move(drawn));
            best.setDevicePixelRatio(dpr);
        } else if (file->image) {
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
                // The canvas has no ratio set yet, so the rectangle is turned into device pixels
                // by hand. A 128 x 64 file in a 32 point square at ratio 2 measures 64 x 32
                // points, fits as 32 x 16 at (0, 8), and is drawn as 64 x 32 pixels at (0, 16).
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
        paintSymbol(painter, frame, fallback, style);
        return true;
    }
    if (sharp) {
        cache().insert(key, pixmap);
    }
    painter.drawPixmap(snapped(target.topLeft(), dpr), pixmap);
    // False for a soft picture makes paint() note the draw, so the sharp pixmap is made when the
    // larger decode arrives.
    return sharp;
}

} // namespace tessarune
