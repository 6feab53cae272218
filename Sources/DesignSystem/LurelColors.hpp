#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

namespace tessarune {

// The named colours of the ring, the Settings window and the onboarding window. Fixed colours are
// plain constants; the selection and secondary colours follow the application palette each time they
// are asked for (the program keeps a fixed light palette, so in practice they are stable too).
namespace LurelColors {

// sRGB from 8-bit components and an opacity fraction.
constexpr QColor rgb8(int r, int g, int b, double opacity = 1.0) {
    return QColor(QColor::Rgb, static_cast<ushort>(opacity * 0xffff + 0.5), static_cast<ushort>(r * 0x101),
                  static_cast<ushort>(g * 0x101), static_cast<ushort>(b * 0x101));
}
// sRGB from fractions of 1.
constexpr QColor rgbF(double r, double g, double b, double opacity = 1.0) {
    return QColor(QColor::Rgb, static_cast<ushort>(opacity * 0xffff + 0.5), static_cast<ushort>(r * 0xffff + 0.5),
                  static_cast<ushort>(g * 0xffff + 0.5), static_cast<ushort>(b * 0xffff + 0.5));
}

inline constexpr QColor ringGlass = rgb8(255, 255, 255, 0.12);
inline constexpr QColor itemGlass = rgb8(255, 255, 255, 0.10);
inline constexpr QColor subGlass = rgb8(255, 255, 255, 0.50);
inline constexpr QColor coreDark = rgb8(20, 22, 26, 0.82);
inline constexpr QColor hoverGlass = rgb8(12, 18, 38, 0.68);
inline constexpr QColor tooltipDark = rgb8(20, 22, 26, 0.86);
inline constexpr QColor lurelSolidLight = rgb8(244, 244, 246);
inline constexpr QColor lurelSolidDark = rgb8(26, 28, 32);
inline constexpr QColor lurelSolidStroke = rgb8(0, 0, 0, 0.10);
inline constexpr QColor ringBorder = rgb8(255, 255, 255, 0.50);
inline constexpr QColor itemBorder = rgb8(255, 255, 255, 0.45);
inline constexpr QColor itemBorderHover = rgb8(255, 255, 255, 0.38);
inline constexpr QColor coreBorder = rgb8(255, 255, 255, 0.14);
inline constexpr QColor tooltipBorder = rgb8(255, 255, 255, 0.16);
inline constexpr QColor textOnLight = rgb8(29, 29, 31);
inline constexpr QColor textOnDark = rgb8(250, 250, 248);
inline constexpr QColor textSub = rgb8(255, 255, 255, 0.55);
inline constexpr QColor brass = rgb8(29, 29, 31);
inline constexpr QColor ringPlate = rgb8(243, 244, 246);
inline constexpr QColor ringPlateRim = rgb8(215, 216, 220);
inline constexpr QColor ringTile = rgb8(250, 251, 253);
inline constexpr QColor ringTileRaised = rgb8(253, 254, 255);
inline constexpr QColor ringCore = rgb8(27, 27, 30);
inline constexpr QColor ringCoreText = rgb8(214, 214, 211);
inline constexpr QColor ringHairline = rgb8(220, 221, 225);
inline constexpr QColor ringTextPrimary = rgb8(29, 29, 31);
inline constexpr QColor ringTextSecondary = rgb8(110, 110, 115);
inline constexpr QColor ringTextMuted = rgb8(174, 174, 178);
inline constexpr QColor ringLime = rgb8(29, 29, 31);
inline constexpr QColor ringLimeEdge = rgb8(42, 42, 45);
inline constexpr QColor ringLimeText = rgb8(29, 29, 31);
inline constexpr QColor darkCanvas = rgb8(246, 247, 249);
inline constexpr QColor darkSurface = rgb8(237, 238, 241);
inline constexpr QColor darkElevated = rgb8(251, 252, 253);
inline constexpr QColor textQuaternary = rgb8(154, 154, 158);
inline constexpr QColor accentHover = rgb8(42, 42, 45);
inline constexpr QColor accentPressed = rgb8(20, 20, 22);
inline constexpr QColor textOnAccent = rgb8(244, 245, 247);
inline constexpr QColor successGreen = rgbF(0.2, 0.6, 0.3, 0.85);
inline constexpr QColor glassSelectionFill = rgb8(231, 231, 226);
inline constexpr QColor glassRowHover = rgb8(240, 240, 236);
inline constexpr QColor glassFieldFill = rgb8(251, 251, 249);
inline constexpr QColor glassControlFill = rgb8(240, 240, 237);
inline constexpr QColor glassLurelFill = rgb8(251, 251, 249);
inline constexpr QColor glassPreviewFill = rgb8(240, 240, 237);
inline constexpr QColor glassRecorderFill = rgb8(251, 251, 249);
inline constexpr QColor glassSegmentFill = rgb8(240, 240, 237);
inline constexpr QColor elevationShadow = rgb8(0, 0, 0, 0.12);
inline constexpr QColor glassFieldStroke = rgb8(226, 226, 222);
inline constexpr QColor hairlineShadow = rgb8(0, 0, 0, 0.08);
inline constexpr QColor glassAddIconFill = rgb8(240, 240, 237);
inline constexpr QColor swatchStroke = rgb8(0, 0, 0, 0.12);
inline constexpr QColor placeholderGradientTop = rgbF(0.62, 0.62, 0.60);
inline constexpr QColor placeholderGradientBottom = rgbF(0.52, 0.52, 0.50);
inline constexpr QColor appIconFallbackTop = rgbF(0.60, 0.60, 0.58);
inline constexpr QColor appIconFallbackBottom = rgbF(0.50, 0.50, 0.48);
inline constexpr QColor appIconFallbackText = rgb8(251, 251, 249);
inline constexpr QColor railBlack = rgb8(17, 17, 20);
inline constexpr QColor railInk = rgb8(155, 158, 164);
inline constexpr QColor railInkActive = rgb8(244, 244, 245);
inline constexpr QColor railHover = rgb8(255, 255, 255, 0.08);
inline constexpr QColor railLogoChip = rgb8(255, 255, 255, 0.06);
inline constexpr QColor sidebarPanel = rgb8(250, 251, 252);
inline constexpr QColor sidebarRowHover = rgb8(239, 241, 244);
inline constexpr QColor sidebarSelected = rgb8(27, 27, 30);
inline constexpr QColor sidebarSelectedText = rgb8(244, 245, 247);
inline constexpr QColor sidebarSelectedSub = rgb8(255, 255, 255, 0.55);
// The recording light of the key recorders.
inline constexpr QColor recordingRed = rgb8(255, 59, 48);
inline constexpr QColor logWarning = rgbF(0.9, 0.6, 0.2);
inline constexpr QColor logError = rgbF(0.85, 0.3, 0.3);
// The platform's red of warnings (a failed save), at full strength; callers apply their opacity.
inline constexpr QColor systemRed = rgb8(255, 59, 48);

// The platform accent (the palette's highlight) and secondary label colour, resolved when called.
QColor systemAccent();
QColor systemSecondary();

QColor selectionFill();   // accent at 0.15
QColor selectionStroke(); // accent at 0.6
QColor selectionLine();   // accent at 0.4
QColor surfaceSubtle();   // secondary at 0.06
QColor strokeSubtle();    // secondary at 0.15
QColor strokeHover();     // secondary at 0.3
QColor logInfo();         // secondary unchanged

// Top-leading to bottom-trailing over `rect`; both stops are darkCanvas, so it paints a flat colour.
QLinearGradient settingsBackdropGradient(const QRectF& rect);

} // namespace LurelColors

// The colour `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

} // namespace tessarune
