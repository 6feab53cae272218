#pragma once

#include <QFont>
#include <QString>

namespace tessarune {

// The type scale: the sizes of the Settings and ring texts in logical pixels, by what they set.
namespace TextSize {
inline constexpr double micro = 8;          // the ring's count badge
inline constexpr double tag = 8.5;          // a tag on a row, a tile's fitted label
inline constexpr double footnote = 9.5;     // a list's section heading, a small count
inline constexpr double hint = 10;          // help under a field, a row's key
inline constexpr double rowSubtitle = 10.5; // a row's second line, a note
inline constexpr double caption = 11;       // a caption, a field's label
inline constexpr double label = 11.5;       // a message, a control's label
inline constexpr double field = 12;         // the text in a field or dropdown
inline constexpr double rowTitle = 12.5;    // a row's title, a button's text
inline constexpr double sectionTitle = 13;  // a section's title, a sheet's heading
inline constexpr double groupTitle = 13.5;  // a library group's title, a list menu's title
inline constexpr double columnTitle = 14;   // a column's title
inline constexpr double headerTitle = 15;   // a header's title, a recorded key
inline constexpr double paneTitle = 16;     // a pane's title
inline constexpr double sheetTitle = 18;    // a page's title
inline constexpr double appTitle = 20;      // the program's name on About
inline constexpr double display = 24;       // the key shown while practising
// Symbols drawn in the UI face take the size of the glyph they stand for.
inline constexpr double smallSymbol = 13;
inline constexpr double listSymbol = 15;
inline constexpr double headerSymbol = 16;
inline constexpr double tileSymbol = 18;
inline constexpr double iconOnlyTileSymbol = 19;
inline constexpr double largeSymbol = 26;
} // namespace TextSize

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
