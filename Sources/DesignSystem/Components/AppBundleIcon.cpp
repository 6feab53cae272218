/*
 * Draws a square picture for an application identifier, choosing between three looks: the icon, a
 * plain backing while the icon is still being decoded, and a tile of initials when the lookup
 * gives no icon name. The widget keeps only the identifier and asks the lookup, then the loader,
 * at each painting. The drawing itself is static, so other views can use it with their own
 * painter.
 */
#include "DesignSystem/Components/AppBundleIcon.hpp"

#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Platform/DesktopAppIndex.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace tessarune {

AppBundleIcon::AppBundleIcon(QString bundleID, double size, double cornerRadius, IconLookup lookup,
                             AppIconLoader& icons, QWidget* parent)
    : QWidget(parent)
    , m_bundleID(std::move(bundleID))
    , m_size(size)
    , m_cornerRadius(cornerRadius)
    , m_lookup(std::move(lookup))
    , m_icons(icons) {
    setFixedSize(sizeHint());
    setAccessibleName(m_bundleID);
    // The signal does not say which icon came in, so the widget repaints for any of them and asks
    // the loader again.
    connect(&m_icons, &AppIconLoader::iconReady, this, qOverload<>(&QWidget::update));
}

AppBundleIcon::IconLookup AppBundleIcon::lookupIn(DesktopAppIndex& applications) {
    // The returned function holds a reference, so the index must outlive each widget that keeps
    // it.
    return [&applications](const QString& bundleID) -> std::optional<QString> {
        if (bundleID.isEmpty()) {
            return std::nullopt;
        }
        const std::optional<DesktopEntry> entry = applications.entry(bundleID);
        // An entry without an icon of its own gets the tile: it says more than a generic icon.
        return entry && !entry->icon.trimmed().isEmpty() ? std::optional(entry->icon) : std::nullopt;
    };
}

// Gives "Te" for "org.example.text-editor" and "Fi" for "com.example.FILES".
QString AppBundleIcon::initials(const QString& bundleID) {
    const QStringList pieces = bundleID.split(u'.', Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? bundleID : pieces.last();
    // Two characters as people see them, so an accent or an emoji is never cut in half.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, last);
    qsizetype end = 0;
    for (int taken = 0; taken < 2; ++taken) {
        // A piece of one character has no second boundary: -1 ends the loop and the one character
        // stays.
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0) {
            break;
        }
        end = next;
    }
    QString out = last.left(end);
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isLetter()) {
            c = wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        } else if (!c.isMark()) {
            // Anything but a letter or a mark starts a new word, so "7zip" gives "7Z". A combining
            // mark leaves the state alone, as it belongs to the letter before it.
            wordStart = true;
        }
    }
    return out;
}

void AppBundleIcon::paint(QPainter& painter, const QRectF& frame, const QString& bundleID, double cornerRadius,
                          const std::optional<QString>& iconName, AppIconLoader& icons, qreal devicePixelRatio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (iconName) {
        const int side = static_cast<int>(std::ceil(frame.width()));
        if (const QPixmap* pixmap = icons.pixmap(*iconName, side, devicePixelRatio)) {
            QPainterPath clip;
            clip.addRoundedRect(frame, cornerRadius, cornerRadius);
            // Intersecting keeps a clip the caller has already set, such as that of a scrolled
            // list.
            painter.setClipPath(clip, Qt::IntersectClip);
            painter.drawPixmap(frame, *pixmap, QRectF(pixmap->rect()));
        } else {
            // The name is known but its picture is not in yet; initials here would flash before
            // the icon.
            paintBacking(painter, frame, cornerRadius, LurelColors::glassControlFill);
        }
        painter.restore();
        return;
    }
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, LurelColors::appIconFallbackTop);
    gradient.setColorAt(1, LurelColors::appIconFallbackBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    painter.setFont(withEmojiFallback(Typography::font(frame.height() * 0.5, QFont::Bold)));
    painter.setPen(LurelColors::appIconFallbackText);
    painter.drawText(frame, Qt::AlignCenter, initials(bundleID));
    painter.restore();
}

void AppBundleIcon::setBundleID(const QString& bundleID) {
    if (bundleID == m_bundleID) {
        return;
    }
    m_bundleID = bundleID;
    setAccessibleName(m_bundleID);
    update();
}

QSize AppBundleIcon::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void AppBundleIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const std::optional<QString> iconName = m_lookup ? m_lookup(m_bundleID) : std::nullopt;
    // An empty lookup must not be called, as std::function would throw; it counts as no icon. The
    // frame keeps the exact size: at 18.5 the widget is 19 wide and the picture 18.5.
    paint(painter, QRectF(0, 0, m_size, m_size), m_bundleID, m_cornerRadius, iconName, m_icons, devicePixelRatioF());
}

} // namespace tessarune
