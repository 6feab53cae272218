/*
 * Supplies a chooser dropdown with Shortcut names fetched asynchronously from a runner, and passes
 * the picked name on as a signal.
 */
#include "Features/Settings/ActionEditors/Pickers/RecipeChooserDropdown.hpp"

#include "Core/Services/Boundaries/ShortcutRunnerProtocol.hpp"
#include "DesignSystem/A11y.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

namespace {

const QString recipeSymbol = QStringLiteral("wand.and.stars");

QCoro::Task<QStringList> listRecipes(std::shared_ptr<ShortcutRunnerProtocol> runner) {
    // The coroutine takes the runner by value, so its frame keeps it alive while the listing is
    // awaited.
    auto listing = runner->list();
    co_return co_await listing;
}

} // namespace

RecipeChooserDropdown::RecipeChooserDropdown(NamesProvider provider, QWidget* parent)
    : ChooserDropdown({recipeSymbol, L("ショートカットを選択…"), L("ショートカットを読み込んでいます…"),
                       L("ショートカットがありません。\nショートカットを作ると、ここに出ます。")},
                      namesProvider(std::move(provider), recipeSymbol), A11y::actionPickers::recipeChooser, parent) {}

ChooserDropdown::NamesProvider RecipeChooserDropdown::provider(std::shared_ptr<ShortcutRunnerProtocol> runner) {
    // Not a coroutine itself: each task holds the runner in its own frame.
    return [runner = std::move(runner)] { return listRecipes(runner); };
}

// The current name changes before the signal goes out, so a slot that reads recipeName() already
// gets the new pick.
void RecipeChooserDropdown::applyPick(const ChooserChoice& choice) {
    setCurrentName(choice.name);
    emit recipePicked(choice.name);
}

} // namespace tessarune
