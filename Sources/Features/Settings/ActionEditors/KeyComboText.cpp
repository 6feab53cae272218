/*
 * Builds readable text for a key combination by testing its modifier bits against one fixed table
 * and translating its key's stored name through another. Both public functions go through
 * modifierParts, so a full combination and its modifiers alone list the same names in the same
 * order. Nothing is kept between calls.
 */
#include "Features/Settings/ActionEditors/KeyComboText.hpp"

#include <QStringList>

#include <array>
#include <utility>

namespace tessarune {

namespace {

// Display order of the Linux names: Ctrl (Command), Alt (Option), Shift, Super (Control).
constexpr std::array<std::pair<uint64_t, const char*>, 4> modifierNames{{
    {EventFlags::maskCommand, "Ctrl"},
    {EventFlags::maskAlternate, "Alt"},
    {EventFlags::maskShift, "Shift"},
    {EventFlags::maskControl, "Super"},
}};

// The keys whose stored name is a glyph.
constexpr std::array<std::pair<char16_t, const char*>, 13> glyphKeyNames{{
    {u'\u21A9', "Return"},
    {u'\u21E5', "Tab"},
    {u'\u232B', "Backspace"},
    {u'\u238B', "Esc"},
    {u'\u2196', "Home"},
    {u'\u21DE', "Page Up"},
    {u'\u2326', "Delete"},
    {u'\u2198', "End"},
    {u'\u21DF', "Page Down"},
    {u'\u2190', "Left"},
    {u'\u2192', "Right"},
    {u'\u2193', "Down"},
    {u'\u2191', "Up"},
}};

QString keyName(uint16_t keyCode) {
    const QString name = KeyCombo::charForKeyCode(keyCode);
    // Only a one-character name can be a glyph. An ordinary character such as "V" matches no entry
    // and is returned as stored.
    if (name.size() == 1) {
        for (const auto& [glyph, word] : glyphKeyNames) {
            if (name.at(0) == QChar(glyph)) {
                return QString::fromLatin1(word);
            }
        }
    }
    return name;
}

QStringList modifierParts(uint64_t modifiers) {
    QStringList parts;
    // The table's order decides the output order, whatever the bits' values; bits outside the
    // table are ignored.
    for (const auto& [bit, name] : modifierNames) {
        if (modifiers & bit) {
            parts.append(QString::fromLatin1(name));
        }
    }
    return parts;
}

} // namespace

// With maskAlternate and the left arrow, the parts are "Alt" and "Left", giving "Alt+Left";
// without modifiers the key stands alone, with no "+".
QString keyComboText(const KeyCombo& combo) {
    QStringList parts = modifierParts(combo.modifiersRaw());
    parts.append(keyName(combo.keyCode()));
    return parts.join(u'+');
}

QString modifierNamesText(uint64_t modifiers) {
    return modifierParts(modifiers).join(u'+');
}

} // namespace tessarune
