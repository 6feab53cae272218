#include "Data/Models/KeyCombo.hpp"
#include "Utilities/JsonReader.hpp"

#include <QStringList>

#include <array>
#include <utility>

namespace tessarune {

namespace {

// The names of the keys a label can show, by macOS virtual key code: Qt's own names of the keys, as
// Linux desktops show them (the Mac's Delete key sits where Backspace is). The keypad's keys are
// named apart from the main keys they echo, so a recorded KP_1 never reads as 1.
constexpr std::array<std::pair<uint16_t, const char16_t*>, 90> keyNames{{
    {0, u"A"},       {1, u"S"},       {2, u"D"},       {3, u"F"},       {4, u"H"},
    {5, u"G"},       {6, u"Z"},       {7, u"X"},       {8, u"C"},       {9, u"V"},
    {11, u"B"},      {12, u"Q"},      {13, u"W"},      {14, u"E"},      {15, u"R"},
    {16, u"Y"},      {17, u"T"},      {18, u"1"},      {19, u"2"},      {20, u"3"},
    {21, u"4"},      {22, u"6"},      {23, u"5"},      {24, u"="},      {25, u"9"},
    {26, u"7"},      {27, u"-"},      {28, u"8"},      {29, u"0"},      {30, u"]"},
    {31, u"O"},      {32, u"U"},      {33, u"["},      {34, u"I"},      {35, u"P"},
    {36, u"Return"}, {37, u"L"},      {38, u"J"},      {39, u"'"},      {40, u"K"},
    {41, u";"},      {42, u"\\"},     {43, u","},      {44, u"/"},      {45, u"N"},
    {46, u"M"},      {47, u"."},      {48, u"Tab"}, {49, u"Space"},  {50, u"`"},
    {51, u"Backspace"}, {53, u"Esc"}, {96, u"F5"},     {97, u"F6"},     {98, u"F7"},
    {99, u"F3"},     {100, u"F8"},    {101, u"F9"},    {103, u"F11"},   {109, u"F10"},
    {111, u"F12"},   {115, u"Home"}, {116, u"PgUp"}, {117, u"Del"}, {118, u"F4"},
    {119, u"End"},   {120, u"F2"},   {121, u"PgDown"}, {122, u"F1"}, {123, u"Left"},
    {124, u"Right"}, {125, u"Down"}, {126, u"Up"},
    {65, u"Num ."},  {67, u"Num *"},  {69, u"Num +"},  {75, u"Num /"},  {76, u"Num Enter"},
    {78, u"Num -"},  {81, u"Num ="},  {82, u"Num 0"},  {83, u"Num 1"},  {84, u"Num 2"},
    {85, u"Num 3"},  {86, u"Num 4"},  {87, u"Num 5"},  {88, u"Num 6"},  {89, u"Num 7"},
    {91, u"Num 8"},  {92, u"Num 9"},
}};

// Label order of the modifiers, by the stored bit of the key that plays each.
constexpr std::array<std::pair<uint64_t, const char16_t*>, 4> modifierNames{{
    {EventFlags::maskCommand, u"Ctrl"},
    {EventFlags::maskAlternate, u"Alt"},
    {EventFlags::maskShift, u"Shift"},
    {EventFlags::maskControl, u"Super"},
}};

} // namespace

QString KeyCombo::charForKeyCode(uint16_t keyCode) {
    for (const auto& [code, name] : keyNames) {
        if (code == keyCode) {
            return QString::fromUtf16(name);
        }
    }
    return QStringLiteral("?");
}

QString KeyCombo::displayText(uint64_t flags, const QString& last) {
    QStringList parts;
    for (const auto& [bit, name] : modifierNames) {
        if (flags & bit) {
            parts.append(QString::fromUtf16(name));
        }
    }
    if (!last.isEmpty()) {
        parts.append(last);
    }
    return parts.join(QLatin1Char('+'));
}

QString KeyCombo::modifierSymbols(uint64_t flags) {
    return displayText(flags);
}

QString KeyCombo::displayString() const {
    return displayText(m_modifiersRaw, charForKeyCode(m_keyCode));
}

KeyEventPair KeyCombo::cgEvents(std::optional<KeyEventSource> source) const {
    // Plain event values cannot fail to be made; the error stays part of the contract for
    // platforms whose event creation can.
    KeyEventPair pair{KeyboardEvent{m_keyCode, 0, true, source}, KeyboardEvent{m_keyCode, 0, false, source}};
    pair.down.flags = m_modifiersRaw;
    pair.up.flags = m_modifiersRaw;
    return pair;
}

JsonValue KeyCombo::toJson() const {
    return JsonValue{{"keyCode", m_keyCode}, {"modifiersRaw", m_modifiersRaw}};
}

KeyCombo KeyCombo::fromJson(const JsonReader& reader) {
    return KeyCombo(reader.integer<uint16_t>("keyCode"), reader.integer<uint64_t>("modifiersRaw"));
}

} // namespace tessarune
