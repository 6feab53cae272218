/*
 * Draws drop shadows as blurred, tinted silhouettes of a painter path. The preset functions return
 * lists of colour, blur radius and offset; paint renders each visible entry into its own offscreen
 * mask, blurAlpha softens that mask, and the tinted result is drawn shifted by the offset. The
 * padding in paint and the distance in reach both rest on three deviations of the blur, so a
 * change to one must be carried to the other. Nothing is cached: each call of paint blurs anew.
 */
#include "DesignSystem/Shadows.hpp"

#include <QImage>
#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace tessarune::LurelShadows {

namespace {

QColor black(double opacity) {
    QColor c(0, 0, 0);
    // An opacity clamped to 0 gives an alpha of 0, which paint and reach then skip as invisible.
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// Three box blurs of the alpha channel approximate a Gaussian of the given deviation.
void blurAlpha(QImage& image, double sigma) {
    // A radius of 0 ends here and leaves the mask as drawn, so the shadow keeps a hard edge.
    if (sigma <= 0.0) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    // Box widths for three passes (the standard approximation of a Gaussian by boxes).
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // A box needs an odd width to have a centre pixel; an even one would shift the shadow by half
    // a pixel.
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    // The first m passes use the narrower box, the others the wider. With sigma 4, ideal is 8.06,
    // lower 7, upper 9 and m = round(-48 / -32) = 2, so the radii are 3, 3 and 4.
    const int m = static_cast<int>(std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) /
                                              (-4.0 * lower - 4.0)));
    std::vector<int> radii;
    for (int i = 0; i < 3; ++i) {
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    }

    std::vector<float> a(static_cast<size_t>(w) * h);
    std::vector<float> tmp(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            a[static_cast<size_t>(y) * w + x] = static_cast<float>(qAlpha(line[x]));
        }
    }
    auto pass = [&](std::vector<float>& src, std::vector<float>& dst, int r, bool horizontal) {
        if (r <= 0) {
            dst = src;
            return;
        }
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        const float norm = 1.0f / static_cast<float>(2 * r + 1);
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> float {
                if (i < 0 || i >= inner) {
                    // Pixels outside the image count as transparent, which matches the empty
                    // padding paint leaves around the shape.
                    return 0.0f;
                }
                return horizontal ? src[static_cast<size_t>(o) * w + i] : src[static_cast<size_t>(i) * w + o];
            };
            float sum = 0;
            for (int i = -r; i <= r; ++i) {
                sum += at(i);
            }
            for (int i = 0; i < inner; ++i) {
                const size_t index = horizontal ? static_cast<size_t>(o) * w + i : static_cast<size_t>(i) * w + o;
                dst[index] = sum * norm;
                // The window slides by one pixel, adding the one that enters and dropping the one
                // that leaves, so the cost per pixel does not grow with the radius.
                sum += at(i + r + 1) - at(i - r);
            }
        }
    };
    for (int r : radii) {
        pass(a, tmp, r, true);
        // The vertical pass writes back into a, so the finished blur is there after every round.
        pass(tmp, a, r, false);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alpha = std::clamp(static_cast<int>(std::lround(a[static_cast<size_t>(y) * w + x])), 0, 255);
            // Black is valid premultiplied colour at any alpha; the real colour comes from the
            // tint in paint.
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
}

} // namespace

std::vector<ShadowSpec> lurelItemShadow(double opacity) { return {{black(opacity), 3, {0, 2}}}; }
std::vector<ShadowSpec> lurelItemHoverShadow(double opacity) { return {{black(opacity), 3, {0, 2}}}; }
std::vector<ShadowSpec> lurelTooltipShadow(double opacity) { return {{black(opacity), 8, {0, 4}}}; }
// Two layers, a wide soft one and a tighter one painted over it.
std::vector<ShadowSpec> lurelRingShadow() { return {{black(0.22), 36, {0, 32}}, {black(0.14), 11, {0, 8}}}; }

QLinearGradient lurelWallpaper(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgbF(0.722f, 0.773f, 0.816f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.549f, 0.584f, 0.640f));
    gradient.setColorAt(1.0, QColor::fromRgbF(0.416f, 0.447f, 0.502f));
    return gradient;
}

double reach(const std::vector<ShadowSpec>& shadows) {
    double result = 0;
    for (const auto& s : shadows) {
        if (s.isVisible()) {
            // A radius times 1.5 is three deviations, as sigma is half the radius. The larger
            // offset axis is applied to all sides: the ring's first shadow gives 36 * 1.5 + 32 =
            // 86 points, its second 24.5, so the result is 86.
            result = std::max(result, s.radius * 1.5 + std::max(std::abs(s.offset.x()), std::abs(s.offset.y())));
        }
    }
    return result;
}

void paint(QPainter& painter, const QPainterPath& shape, const std::vector<ShadowSpec>& shadows) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const auto& shadow : shadows) {
        if (!shadow.isVisible()) {
            continue;
        }
        // The shape's mask, padded by three deviations, blurred, then tinted with the shadow colour.
        const double sigma = shadow.radius / 2.0;
        const double pad = std::ceil(sigma * 3.0) + 1.0;
        const QRectF bounds = shape.boundingRect().adjusted(-pad, -pad, pad, pad);
        const QSize pixels(static_cast<int>(std::ceil(bounds.width() * dpr)),
                           static_cast<int>(std::ceil(bounds.height() * dpr)));
        if (pixels.isEmpty()) {
            continue;
        }
        QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which would otherwise be blurred into the shadow.
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            // Being set last, the translation applies first: it works in points, and the scale
            // then turns the result into pixels.
            p.translate(-bounds.topLeft());
            p.fillPath(shape, Qt::black);
        }
        blurAlpha(mask, sigma * dpr);
        {
            QPainter p(&mask);
            // SourceIn keeps the colour only as far as the mask is opaque: opacity 0.22 over half
            // coverage gives about 0.11.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(mask.rect(), shadow.color);
        }
        // Set only now, because the painters above address the mask in raw pixels.
        mask.setDevicePixelRatio(dpr);
        // The area under the shape is not cut out, so a caller must paint the shape after its
        // shadows.
        painter.drawImage(bounds.topLeft() + shadow.offset, mask);
    }
}

} // namespace tessarune::LurelShadows
