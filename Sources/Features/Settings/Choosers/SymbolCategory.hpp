#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessarune {

// The chips of the symbol tab, in chip order; "all" is the whole symbol list.
enum class SymbolCategory { frequent, all, arrows, windows, communication, media, objects };

namespace SymbolCategories {

const std::vector<SymbolCategory>& allCases();
QString toText(SymbolCategory category);
std::optional<SymbolCategory> fromText(const QString& text);
QString title(SymbolCategory category);
const QStringList& symbols(SymbolCategory category);

} // namespace SymbolCategories

} // namespace tessarune
