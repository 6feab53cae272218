/*
 * Stateless rules that turn the query, the icon now set and typed text into what the picker's tabs
 * show. Search and chips both test the trimmed query, so a query of two spaces gives the
 * category's symbols with the chips shown, while the clear button tests the untrimmed text and
 * shows too.
 */
#include "Features/Settings/Choosers/IconPickerModel.hpp"

#include "Features/Settings/Choosers/SymbolLibrary.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QTextBoundaryFinder>

namespace tessarune::IconPickerModel {

QStringList visibleSymbols(const QString& query, SymbolCategory category) {
    const QString trimmed = trimBlanks(query);
    if (!trimmed.isEmpty()) {
        return SymbolLibrary::search(trimmed, symbolSearchLimit);
    }
    return SymbolCategories::symbols(category);
}

bool showsChips(const QString& query) {
    return trimBlanks(query).isEmpty();
}

bool showsClear(const QString& query) {
    return !query.isEmpty();
}

QString symbolEmptyText(const QString& query) {
    return loc("「%1」に一致する記号がありません").arg(query);
}

QString emojiEmptyText(const QString& query) {
    return loc("「%1」に一致する絵文字がありません").arg(query);
}

bool isCurrentSymbol(const LurelIcon& current, const QString& name) {
    const std::optional<QString> symbol = current.sfSymbolName();
    return symbol && nfcEquals(*symbol, name);
}

bool isCurrentEmoji(const LurelIcon& current, const QString& emoji) {
    const std::optional<QString> text = current.emojiString();
    return text && nfcEquals(*text, emoji);
}

QString emojiTooltip(const EmojiCatalog::Entry& entry) {
    return entry.keywords.isEmpty() ? entry.emoji : entry.keywords.first();
}

std::optional<QString> directInputPick(const QString& newText) {
    if (newText.isEmpty()) {
        return std::nullopt;
    }
    // Cutting at a grapheme boundary keeps joined characters whole: a thumbs-up with a skin tone
    // is four UTF-16 units, so `end` is 4, not 1. Should no boundary be found (-1), the whole text
    // is taken.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, newText);
    const qsizetype end = finder.toNextBoundary();
    return newText.left(end > 0 ? end : newText.size());
}

} // namespace tessarune::IconPickerModel
