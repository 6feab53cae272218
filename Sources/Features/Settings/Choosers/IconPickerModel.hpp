#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Features/Settings/Choosers/EmojiCatalog.hpp"
#include "Features/Settings/Choosers/SymbolCategory.hpp"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessarune {

// What the icon picker's tabs show and do, without widgets.
namespace IconPickerModel {

// The symbol tab's grid: the search's best 400 names for a non-blank query, else the category's.
QStringList visibleSymbols(const QString& query, SymbolCategory category);
// The category chips show only while the query is blank.
bool showsChips(const QString& query);
// The clear button shows while the query holds any character, blanks included.
bool showsClear(const QString& query);
// "「" + the query exactly as typed + the closing text.
QString symbolEmptyText(const QString& query);
QString emojiEmptyText(const QString& query);

bool isCurrentSymbol(const LurelIcon& current, const QString& name);
bool isCurrentEmoji(const LurelIcon& current, const QString& emoji);
// An emoji cell's tooltip: its first keyword, else the emoji itself.
QString emojiTooltip(const EmojiCatalog::Entry& entry);

// The direct-input rule: the first user-perceived character of the new text, when there is one;
// the field is emptied after a pick.
std::optional<QString> directInputPick(const QString& newText);

// The symbol tab's cap on search results.
inline constexpr qsizetype symbolSearchLimit = 400;

} // namespace IconPickerModel

} // namespace tessarune
