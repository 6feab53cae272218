/*
 * Builds fonts from sizes in logical pixels, which `font` and `emojiFont` turn into points before
 * giving them to Qt; `pixelSize` makes the same conversion backwards. Each named style calls
 * `font` once, on its first use, and keeps the result in a function-local static, so the reference
 * it returns stays valid and later calls cost nothing.
 */
#include "DesignSystem/Typography.hpp"

namespace tessarune {

namespace {
// Qt sets fractional sizes in points, and a point is 96/72 pixels at the standard logical dpi.
constexpr double pointsPerPixel = 72.0 / 96.0;
} // namespace

namespace Typography {

QFont font(double size, QFont::Weight weight, Design design) {
    QFont result(design == Design::monospaced ? monoFamily : uiFamily);
    // The hint guides Qt to a face of the same kind when the named family is not installed.
    result.setStyleHint(design == Design::monospaced ? QFont::Monospace : QFont::SansSerif);
    // Points keep the fraction that the integer setPixelSize would drop: 11.5 pixels become 8.625
    // points. Qt refuses a size of zero or less, so `size` has to be positive.
    result.setPointSizeF(size * pointsPerPixel);
    result.setWeight(weight);
    return result;
}

QFont emojiFont(double size) {
    QFont result(emojiFamily);
    result.setPointSizeF(size * pointsPerPixel);
    return result;
}

double pixelSize(const QFont& font) {
    // QFont reports -1 for the unit it was not set in, so a positive pixel size means that the
    // point size cannot be used.
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    // 10.5 points give 10.5 / 0.75 = 14 pixels.
    return font.pointSizeF() / pointsPerPixel;
}

const QFont& title() {
    static const QFont f = font(22, QFont::DemiBold);
    return f;
}
const QFont& body() {
    static const QFont f = font(14);
    return f;
}
const QFont& caption() {
    static const QFont f = font(11);
    return f;
}
const QFont& mono() {
    static const QFont f = font(12, QFont::Normal, Design::monospaced);
    return f;
}

} // namespace Typography

namespace LurelFonts {
using Typography::Design;
using Typography::font;

const QFont& lurelLabel() {
    static const QFont f = font(11.5, QFont::Medium);
    return f;
}
const QFont& lurelKeycap() {
    static const QFont f = font(11, QFont::DemiBold, Design::monospaced);
    return f;
}
const QFont& lurelModeName() {
    static const QFont f = font(13, QFont::DemiBold);
    return f;
}
const QFont& lurelModeSub() {
    static const QFont f = font(8, QFont::Medium);
    return f;
}
const QFont& lurelTooltipLabel() {
    static const QFont f = font(12, QFont::Medium);
    return f;
}
const QFont& lurelTooltipKey() {
    static const QFont f = font(11, QFont::DemiBold, Design::monospaced);
    return f;
}
const QFont& lurelSubLabel() {
    static const QFont f = font(10.5, QFont::Medium);
    return f;
}
} // namespace LurelFonts

} // namespace tessarune
