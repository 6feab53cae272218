#pragma once

#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"

namespace tessarune {

// Picks one name from the list of an asynchronous provider, with the caller's symbol and texts
// (shown as given: the caller translates them). Serves the Wi-Fi network and the Shortcut folder.
class NameChooserDropdown : public ChooserDropdown {
    Q_OBJECT
public:
    NameChooserDropdown(const QString& symbol, const QString& placeholder, const QString& loadingText,
                        const QString& emptyText, NamesProvider provider, const QString& accessibilityID,
                        QWidget* parent = nullptr);

    // The Wi-Fi network chooser under the given identifier (the inspector's, the macro step's or the
    // library editor's), and the Shortcut folder chooser of the inspector.
    static NameChooserDropdown* wifi(NamesProvider provider, const QString& accessibilityID, QWidget* parent = nullptr);
    static NameChooserDropdown* shortcutFolder(NamesProvider provider, QWidget* parent = nullptr);

    const QString& selected() const { return currentName(); }
    // The owner's value changed.
    void setSelected(const QString& name) { setCurrentName(name); }

signals:
    // A row was picked: the owner stores `name`.
    void selectedPicked(const QString& name);

protected:
    void applyPick(const ChooserChoice& choice) override;
};

} // namespace tessarune
