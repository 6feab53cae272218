#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/LurelIcon.hpp"

#include <functional>

#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRectF>

#include <memory>
#include <optional>

class QPainter;
class QSvgRenderer;

namespace tessarune {

class DesktopAppIndex;
class IconPixmapCache;

// How an icon is set: the side of the square that image kinds are fitted into and the emoji size
// (absent: the frame proposed by the caller and the inherited font), the inherited font (symbols are
// sized by it) and the foreground colour that symbols and SVG files take.
struct IconStyle {
    std::optional<double> pointSize;
    QFont font;
    QColor foreground = Qt::black;
    // False: a symbol whose glyph is not parsed yet draws nothing instead of parsing it now (grids
    // that keep their frames short, and repaint once the glyphs are prepared).
    bool parseGlyph = true;
};

// What an icon comes down to once its sources have been looked at.
struct ResolvedIcon {
    enum class Kind { symbol, svgFile, appIcon, emoji, image };
    Kind kind = Kind::symbol;
    QString source;      // symbol name, file path, icon name or path, emoji text
    qint64 modified = 0; // a file's modification time (ms since the epoch)

    bool operator==(const ResolvedIcon&) const = default;
};

// Turns any item icon into pixels. Each kind has its fallback symbol when its source is missing:
// an empty symbol name or emoji text and an unreadable SVG file draw "questionmark", an application
// that is not installed "app.dashed", an unreadable image "photo". A symbol name outside the table
// draws nothing. Rendered pixmaps are cached (see IconPixmapCache); decoded SVG and image files are
// kept by path and modification time, so a changed or deleted file is noticed the next time it is
// drawn. Main thread only.
class LurelIconRenderer {
public:
    // A symbol is drawn in a square this many times its font's size.
    static constexpr double symbolScale = 1.2;

    // Where the file of an imported svg or image icon lives (nothing when it has none); the icon
    // store of the program provides it, so that drawing reads no store.
    using FileResolver = std::function<std::optional<QString>(const LurelIcon&)>;

    explicit LurelIconRenderer(FileResolver files = {}, DesktopAppIndex* apps = nullptr,
                               IconPixmapCache* cache = nullptr);
    ~LurelIconRenderer();

    // Looks at the files and the application index and picks what to draw.
    ResolvedIcon resolve(const LurelIcon& icon) const;
    // Draws `icon` centred in `frame`.
    void paint(QPainter& painter, const QRectF& frame, const LurelIcon& icon, const IconStyle& style) const;
    // The size the icon takes with this style (a symbol's square, the fitted image, the emoji text);
    // `frame` is the size proposed when the style has no point size.
    QSizeF naturalSize(const LurelIcon& icon, const IconStyle& style, const QSizeF& frame) const;

    // `content` scaled to fit `box` keeping its proportions, centred in it.
    static QRectF fitted(const QSizeF& content, const QRectF& box);
    // The square a symbol takes with `font`.
    static double symbolSide(const QFont& font);

    void setAppIndex(DesktopAppIndex* apps) { m_apps = apps; }
    void setFileResolver(FileResolver files) { m_files = std::move(files); }

    // How many SVG and raster files have been decoded so far (each once per path and version).
    int fileDecodes() const { return m_fileDecodes; }

private:
    struct Drawing;
    void paintResolved(QPainter& painter, const QRectF& frame, const ResolvedIcon& resolved,
                       const IconStyle& style) const;
    void paintSymbol(QPainter& painter, const QRectF& frame, const QString& name, const IconStyle& style) const;
    std::shared_ptr<QSvgRenderer> svgFile(const ResolvedIcon& resolved) const;
    std::shared_ptr<QImage> imageFile(const ResolvedIcon& resolved) const;
    QSizeF contentSize(const ResolvedIcon& resolved) const;
    IconPixmapCache& cache() const;

    FileResolver m_files;
    DesktopAppIndex* m_apps = nullptr;
    IconPixmapCache* m_cache = nullptr;
    mutable QCache<QString, std::shared_ptr<QSvgRenderer>> m_svgFiles{32};
    mutable QCache<QString, std::shared_ptr<QImage>> m_imageFiles{32 * 1024}; // cost in KiB
    mutable int m_fileDecodes = 0;
};

} // namespace tessarune
