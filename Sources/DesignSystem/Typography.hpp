#pragma once

#include <QFont>
#include <QString>

namespace tessarune {

// Text styles. The texts are Japanese, so the UI face is Noto Sans CJK JP (its monospaced sibling
// for the monospaced design); emoji are set in Noto Color Emoji, named explicitly so that they are
// drawn in colour. Sizes are points of the design, that is logical pixels; every font is built once.
namespace Typography {

enum class Design { standard, monospaced };

inline const QString uiFamily = QStringLiteral("Noto Sans CJK JP");
inline const QString monoFamily = QStringLiteral("Noto Sans Mono CJK JP");
inline const QString emojiFamily = QStringLiteral("Noto Color Emoji");

// The UI face at `size` logical pixels, with the weight and design given.
QFont font(double size, QFont::Weight weight = QFont::Normal, Design design = Design::standard);
// The emoji face at `size` logical pixels.
QFont emojiFont(double size);
// The size of `font` in logical pixels, whichever unit it was set in.
double pixelSize(const QFont& font);

const QFont& title();   // 22 semibold
const QFont& body();    // 14 regular
const QFont& caption(); // 11 regular
const QFont& mono();    // 12 regular, monospaced

} // namespace Typography

// The ring's text styles.
namespace LurelFonts {
const QFont& lurelLabel();        // 11.5 medium
const QFont& lurelKeycap();       // 11 semibold, monospaced
const QFont& lurelModeName();     // 13 semibold
const QFont& lurelModeSub();      // 8 medium
const QFont& lurelTooltipLabel(); // 12 medium
const QFont& lurelTooltipKey();   // 11 semibold, monospaced
const QFont& lurelSubLabel();     // 10.5 medium
} // namespace LurelFonts

} // namespace tessarune
