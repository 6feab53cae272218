#include "Features/Settings/ProfileEditor/MenuRow.hpp"

#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/RowFill.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/PictureDecodes.hpp"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace tessarune {

namespace {

QFont nameFont() { return withEmojiFallback(Typography::font(TextSize::rowTitle, QFont::Medium)); }
QFont subtitleFont() { return Typography::font(TextSize::footnote); }
QFont badgeFont() { return Typography::font(TextSize::tag, QFont::DemiBold); }
constexpr double badgePadX = 5;
constexpr double badgePadY = 2;

constexpr double iconPointSize = 14;

const LurelIconRenderer& iconRenderer() {
    static const LurelIconRenderer renderer;
    return renderer;
}

// The imported icon files of the rows, found in the icon store as the ring finds them and decoded on a
// worker thread, once per file, size and tint: a list of many menus never reads a file while it
// paints. The pictures are kept in the shared icon cache, which is bounded, so a picture it has dropped
// is decoded again. Imported files get new names and are never rewritten, so a decoded picture stays
// right. Main thread only.
class RowIconFiles {
public:
    static RowIconFiles& shared() {
        static RowIconFiles files;
        return files;
    }

    // The decoded picture (null when the file is missing or cannot be read), or nullptr while it is
    // being decoded; `row` is repainted once it is in.
    const QPixmap* picture(const LurelIcon& icon, int pixels, QColor tint, QWidget* row) {
        const bool svg = icon.kind() == LurelIcon::Kind::svg;
        const IconCacheKey key{rowFileCacheKind + int(icon.kind()), icon.text(), 0, QSize(pixels, pixels), 1,
                               svg ? tint.rgba() : 0u};
        if (const QPixmap* found = IconPixmapCache::shared().find(key)) {
            return found;
        }
        auto& waiting = m_waiting[key];
        const bool first = waiting.isEmpty();
        if (!waiting.contains(row)) { // a row repainted while it waits is told once
            waiting.append(QPointer<QWidget>(row));
        }
        if (first) {
            PictureDecodes::run([icon, pixels, tint, svg] {
                const std::optional<QString> path = SVGIconStore().url(icon);
                QImage image = path ? AppIconLoader::decode(*path, pixels) : QImage();
                if (svg && !image.isNull()) {
                    // Imported SVG icons take the row's ink, as the ring's do.
                    QPainter painter(&image);
                    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    painter.fillRect(image.rect(), tint);
                }
                return image;
            }).then(qApp, [this, key](QImage image) { finished(key, image); });
        }
        return nullptr;
    }

private:
    // Apart from the kinds the icon views and application icons use in the same cache.
    static constexpr int rowFileCacheKind = 200;

    void finished(const IconCacheKey& key, const QImage& image) {
        IconPixmapCache::shared().insert(key, QPixmap::fromImage(image));
        for (const QPointer<QWidget>& row : m_waiting.take(key)) {
            if (row) {
                row->update();
            }
        }
    }

    QHash<IconCacheKey, QList<QPointer<QWidget>>> m_waiting;
};

} // namespace

QString MenuRow::subtitle(const MenuSummary& menu) {
    const int count = int(menu.itemCount);
    return menu.type == MenuType::pie ? L("放射 · %1 項目", "menu row: ring and item count").arg(count)
                                      : L("リスト · %1 項目", "menu row: list and item count").arg(count);
}

QString MenuRow::badgeText() { return L("既定", "menu row: default badge"); }

QString MenuRow::undeletableText(State state) {
    if (state.isDefault) {
        return L("既定のメニューは削除できません", "menu row: default kept");
    }
    return state.canDelete ? QString() : L("メニューが 1 つだけのため削除できません", "menu row: only menu kept");
}

QColor MenuRow::fill(bool isSelected, bool hovering) { return rowFill(isSelected, hovering); }

QRectF MenuRow::deleteControl(const QRectF& frame) {
    return {frame.right() - paddingX - deleteSide, frame.center().y() - deleteSide / 2, deleteSide, deleteSide};
}

QSize MenuRow::sizeHint() {
    const double text = QFontMetricsF(nameFont()).height() + 1 + QFontMetricsF(subtitleFont()).height();
    return {200, int(std::ceil(std::max(text, iconFrame) + 2 * paddingY))};
}

namespace {

// Draws the menu's icon in `frame`; true while an imported file is still being decoded.
bool paintIcon(QPainter& painter, const QRectF& frame, const MenuSummary& menu, QWidget* host) {
    IconStyle style;
    style.pointSize = iconPointSize;
    style.font = Typography::font(TextSize::field, QFont::Medium);
    style.foreground = withOpacity(LurelColors::textOnLight, 0.55);
    const LurelIcon& icon = menu.icon;
    const bool file = icon.kind() == LurelIcon::Kind::svg || icon.kind() == LurelIcon::Kind::image;
    if (!file) {
        iconRenderer().paint(painter, frame, icon, style);
        return false;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = std::max(1, int(std::lround(iconPointSize * dpr)));
    const auto* picture = RowIconFiles::shared().picture(icon, pixels, style.foreground, host);
    QRectF box(QPointF(0, 0), QSizeF(iconPointSize, iconPointSize));
    box.moveCenter(frame.center());
    if (!picture) {
        // Being decoded: a faint square holds the place.
        paintBacking(painter, box, Radius::placeholder, withOpacity(LurelColors::textOnLight, 0.08));
        return true;
    }
    if (picture->isNull()) {
        // Missing or unreadable: the fallback symbol the ring draws for that kind.
        iconRenderer().paint(painter, frame,
                             LurelIcon::sfSymbol(icon.kind() == LurelIcon::Kind::svg ? QStringLiteral("questionmark")
                                                                                      : QStringLiteral("photo")),
                             style);
        return false;
    }
    QPixmap pixmap = *picture;
    pixmap.setDevicePixelRatio(dpr);
    painter.drawPixmap(box.topLeft(), pixmap);
    return false;
}

} // namespace

bool MenuRow::paint(QPainter& painter, const QRectF& frame, const MenuSummary& menu, State state, bool hovering,
                    QWidget* host) {
    using LurelColors::textOnLight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const QColor backing = fill(state.isSelected, hovering); backing.isValid()) {
        paintBacking(painter, frame, radius, backing);
    }
    const double midY = frame.center().y();
    double x = frame.left() + paddingX;
    const bool pending = paintIcon(painter, QRectF(x, midY - iconFrame / 2, iconFrame, iconFrame), menu, host);
    x += iconFrame + spacing;

    // The trailing element first: the text ends at least 4 before it.
    double trailingLeft = frame.right() - paddingX;
    if (state.isDefault) {
        const QFontMetricsF metrics(badgeFont());
        const QSizeF badge(metrics.horizontalAdvance(MenuRow::badgeText()) + 2 * badgePadX, metrics.height() + 2 * badgePadY);
        const QRectF badgeFrame(frame.right() - paddingX - badge.width(), midY - badge.height() / 2, badge.width(),
                                badge.height());
        paintBacking(painter, badgeFrame, badgeFrame.height() / 2, withOpacity(LurelColors::brass, 0.14));
        painter.setFont(badgeFont());
        painter.setPen(withOpacity(LurelColors::brass, 0.95));
        painter.drawText(badgeFrame, Qt::AlignCenter, MenuRow::badgeText());
        trailingLeft = badgeFrame.left();
    } else if (hovering && deletable(state)) {
        const QRectF control = deleteControl(frame);
        paintSymbol(painter, control, QStringLiteral("xmark"), 9, withOpacity(textOnLight, 0.4));
        trailingLeft = control.left();
    }
    const double textWidth = std::max(0.0, trailingLeft - 4 - x);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF subMetrics(subtitleFont());
    const double top = midY - (nameMetrics.height() + 1 + subMetrics.height()) / 2;
    QString name = menu.name;
    name.replace(u'\n', u' ');
    painter.setFont(nameFont());
    painter.setPen(textOnLight);
    painter.drawText(QRectF(x, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(name, Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont());
    painter.setPen(withOpacity(textOnLight, 0.45));
    painter.drawText(QRectF(x, top + nameMetrics.height() + 1, textWidth, subMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subMetrics.elidedText(subtitle(menu), Qt::ElideRight, textWidth));
    painter.restore();
    return pending;
}

} // namespace tessarune
