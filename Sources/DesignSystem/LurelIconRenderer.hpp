#pragma once

#include "Data/Models/LurelIcon.hpp"

#include <functional>

#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

class QObject;
class QPainter;
class QSvgRenderer;

namespace tessarune {

class DesktopAppIndex;
class IconPixmapCache;
class SymbolGlyphs;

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

// What an icon file holds once read: self-contained SVG bytes or a decoded image (both empty when the
// file is missing, not a regular file, too large or not readable as what it should be).
struct IconFileContent {
    QByteArray svg;
    QImage image;
    QSize natural;   // the image's own size, however large it was decoded
    QString failure; // why neither is there
};

// Turns any item icon into pixels. Each kind has its fallback symbol when its source is missing:
// an empty symbol name or emoji text and an unreadable SVG file draw "questionmark", an application
// that is not installed "app.dashed", an unreadable image "photo". A symbol name outside the table
// draws nothing. Rendered pixmaps are cached (see IconPixmapCache); SVG and image files and
// application icons (named by path or by theme name, which is looked up in the icon folders there)
// are read and decoded on a worker thread, an SVG document parsed there with the pictures it holds,
// never while painting:
// until one is in, its kind's fallback is drawn, and the file-loaded handler is called once it is.
// What was asked for meanwhile is then drawn into the cache at once, so that the next paint of it
// (a hidden ring's first showing) only copies pixels.
// A picture is kept at about the size it is drawn (see decodedSide), never at the size its file
// states: a 4,000 pixel photo drawn as a 28 point icon keeps what a small one does (a JPEG is decoded
// at that size, other formats whole and then scaled; past the bounds of PictureDecodes, not at all
// and drawn as unreadable). Decoded files are kept by path and modification time, so a changed or
// deleted file is noticed the next time it is drawn; what a file holds (whether it is readable, its
// proportions) outlives its decoded pixels, so that pixels given up for others are decoded again only
// when a paint needs them. Main thread only.
class LurelIconRenderer {
public:
    // A symbol is drawn in a square this many times its font's size.
    static constexpr double symbolScale = 1.2;

    // Where the file of an imported svg or image icon lives (nothing when it has none); the icon
    // store of the program provides it, so that drawing reads no store.
    using FileResolver = std::function<std::optional<QString>(const LurelIcon&)>;

    // Without a cache or a glyph table of its own, the program's shared ones are used.
    explicit LurelIconRenderer(FileResolver files = {}, DesktopAppIndex* apps = nullptr,
                               IconPixmapCache* cache = nullptr, const SymbolGlyphs* glyphs = nullptr);
    ~LurelIconRenderer();

    // The largest icon file that is read.
    static constexpr qint64 maximumFileBytes = 10 * 1024 * 1024;
    // Pictures are decoded within a square of the next power of two at or above the side they are
    // drawn at in device pixels, so that the few sizes one picture is drawn at share a decode; never
    // within less than the smallest nor more than the largest.
    static constexpr int smallestDecodedSide = 32;
    static constexpr int largestDecodedSide = 1024;
    static int decodedSide(const QSize& pixels);
    // Reads an icon file safely (a regular file only, capped, an SVG's references to other files
    // dropped): as an SVG when `svg`, else as an image decoded within a square of `largestSide`
    // pixels. Blocking but bounded; any thread; logs nothing.
    static IconFileContent readFile(const QString& path, bool svg, int largestSide = largestDecodedSide);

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
    // Called on the main thread each time a file that was being read is in: repaint then.
    void setFileLoadedHandler(std::function<void()> handler) { m_fileLoaded = std::move(handler); }

    // How many SVG and raster files have been decoded so far (each once per path and version, and a
    // picture again when it is drawn larger than it was decoded).
    int fileDecodes() const { return m_fileDecodes; }
    // What the decoded files kept for drawing take.
    qsizetype decodedKiB() const { return m_loaded.totalCost(); }
    // Whether a file is being read on a worker.
    bool loadingFiles() const { return !m_loading.isEmpty(); }

private:
    struct Loaded {
        std::shared_ptr<QSvgRenderer> svg;
        std::shared_ptr<QImage> image;
        int side = 0; // the square an image was decoded within; 0: whole (it fitted), or a vector
    };
    // What a file holds, kept apart from its decoded pixels.
    struct Facts {
        bool readable = false;
        QSizeF natural; // its proportions
    };
    // A file as the worker hands it over: an SVG document already parsed there, since parsing decodes
    // every picture it holds inline.
    struct FileRead {
        IconFileContent content;
        std::shared_ptr<QSvgRenderer> svg;
    };
    // A paint that drew a fallback while its file was read.
    struct DrawWhenIn {
        LurelIcon icon;
        QSizeF frame;
        qreal dpr = 1;
        IconStyle style;
    };
    ResolvedIcon resolve(const LurelIcon& icon, int side) const;
    void noteDrawWhenIn(const LurelIcon& icon, const QSizeF& frame, qreal dpr, const IconStyle& style) const;
    void drawWhatWasAskedFor() const;
    // False when a file's pixels were not in and its fallback was drawn instead.
    bool paintResolved(QPainter& painter, const QRectF& frame, const ResolvedIcon& resolved,
                       const IconStyle& style) const;
    void paintSymbol(QPainter& painter, const QRectF& frame, const QString& name, const IconStyle& style) const;
    // What the file holds, or nothing while it is read (the read starts then).
    std::optional<Facts> facts(const ResolvedIcon& resolved, int side) const;
    // The decoded file, or nothing while it is read (the read starts then). An image decoded within
    // a smaller square than `side` is given while the larger decode is read.
    const Loaded* loaded(const ResolvedIcon& resolved, int side) const;
    const Loaded* loaded(const QString& key, int side, std::function<IconFileContent()> read) const;
    void fileRead(const QString& key, int side, const FileRead& read) const;
    QSizeF contentSize(const ResolvedIcon& resolved, int side) const;
    IconPixmapCache& cache() const;
    const SymbolGlyphs& glyphs() const;

    FileResolver m_files;
    DesktopAppIndex* m_apps = nullptr;
    IconPixmapCache* m_cache = nullptr;
    const SymbolGlyphs* m_glyphs = nullptr;
    std::function<void()> m_fileLoaded;
    mutable QCache<QString, Loaded> m_loaded{32 * 1024}; // cost in KiB
    mutable QHash<QString, Facts> m_facts;
    mutable QHash<QString, int> m_loading; // the square each read decodes within
    mutable std::unique_ptr<QObject> m_reads; // owns the reads' watchers: none outlives the renderer
    mutable int m_fileDecodes = 0;
    mutable std::vector<DrawWhenIn> m_drawWhenIn;
};

} // namespace tessarune
