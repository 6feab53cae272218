/*
 * Fits the general chooser dropdown to a list of plain names: the constructor wraps the name
 * provider for the base class, and a picked choice comes back through applyPick, which stores its
 * name and signals it. Two factory functions supply the symbol and texts for Wi-Fi networks and
 * Shortcut folders.
 */
#include "Features/Settings/ActionEditors/Pickers/NameChooserDropdown.hpp"

#include "DesignSystem/A11y.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

NameChooserDropdown::NameChooserDropdown(const QString& symbol, const QString& placeholder, const QString& loadingText,
                                         const QString& emptyText, NamesProvider provider,
                                         const QString& accessibilityID, QWidget* parent)
    : ChooserDropdown({symbol, placeholder, loadingText, emptyText}, namesProvider(std::move(provider), symbol),
                      accessibilityID, parent) {}

// The parent owns the new widget; without one the caller has to delete it.
NameChooserDropdown* NameChooserDropdown::wifi(NamesProvider provider, const QString& accessibilityID,
                                               QWidget* parent) {
    return new NameChooserDropdown(QStringLiteral("wifi"), L("Wi-Fi を選択…"), L("接続したことのある Wi-Fi を探しています…"),
                                   L("既知の Wi-Fi がありません。"), std::move(provider), accessibilityID, parent);
}

NameChooserDropdown* NameChooserDropdown::shortcutFolder(NamesProvider provider, QWidget* parent) {
    return new NameChooserDropdown(QStringLiteral("folder"), L("フォルダを選択…"), L("フォルダを読み込んでいます…"),
                                   L("フォルダがありません。\nショートカットのフォルダを作ると出ます。"),
                                   std::move(provider), A11y::actionPickers::folderChooser, parent);
}

// The name is stored before the signal, so a slot that reads selected() already gets the new one.
void NameChooserDropdown::applyPick(const ChooserChoice& choice) {
    setCurrentName(choice.name);
    emit selectedPicked(choice.name);
}

} // namespace tessarune
