#pragma once

#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"

#include <memory>

namespace tessarune {

class ShortcutRunnerProtocol;

// Picks a Shortcut by name for a run-Shortcut action.
class RecipeChooserDropdown : public ChooserDropdown {
    Q_OBJECT
public:
    explicit RecipeChooserDropdown(NamesProvider provider, QWidget* parent = nullptr);

    // Every Shortcut, listed through `runner`, which the provider keeps alive.
    static NamesProvider provider(std::shared_ptr<ShortcutRunnerProtocol> runner);

    const QString& recipeName() const { return currentName(); }
    void setRecipeName(const QString& name) { setCurrentName(name); }

signals:
    void recipePicked(const QString& name);

protected:
    void applyPick(const ChooserChoice& choice) override;
};

} // namespace tessarune
