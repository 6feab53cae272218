#pragma once

#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceChooserDropdown.hpp"
#include "Features/Settings/Library/EditorScaffold.hpp"
#include "Features/Settings/Library/LibraryEditorState.hpp"
#include "Features/Settings/Shared/ChooserServices.hpp"

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessarune {

class ActionKindPicker;
class ActionValueEditor;
class KeyRecorderView;
class LibraryIconRow;
class NameChooserDropdown;
class RecipeChooserDropdown;

// The sheet of a saved action: name, kind with its value, group with suggestions, icon.
class SavedActionEditor : public EditorScaffold {
    Q_OBJECT
public:
    SavedActionEditor(const std::optional<SavedAction>& initial, std::vector<QString> existingGroups,
                      ChooserServices services, QWidget* parent);
    ~SavedActionEditor() override;
    const SavedActionEditorState& state() const { return m_state; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* groupField() const { return m_group; }
    ActionKindPicker* kindPicker() const { return m_kind; }
    KeyRecorderView* keystrokeField() const;
    QAbstractButton* appChooserButton() const;
    // The current kind's chooser, null for a kind without that chooser.
    DeviceChooserDropdown* deviceChooser() const;
    RecipeChooserDropdown* recipeChooser() const;
    NameChooserDropdown* wifiChooser() const;
    LibraryIconRow* iconRow() const { return m_iconRow; }
    // The open icon picker, or null.
    PopoverFrame* iconPopover() const { return m_iconPopover; }
    // The open application chooser, or null.
    PopoverFrame* appPopover() const;
    QWidget* groupChips() const { return m_chips; }
    // The sideways-scrolling row that holds the chips.
    QScrollArea* groupChipRow() const { return m_chipRow; }
    // What the application chooser delivers: the desktop-entry id and the name in the user's language.
    void chooseApplication(const QString& bundleID, const QString& name);
    // What the icon picker delivers (a pick or an import); absent: back to the automatic icon.
    void chooseIcon(const std::optional<LurelIcon>& icon);
    // The icon picker's import requests: the file dialog, then the checked copy (off the main thread).
    void importIcon(bool svg);

signals:
    // Save was pressed with an action that can be saved.
    void saved(const SavedAction& action);

private:
    void rebuildValueEditor();
    void openIconPicker();
    void refresh();
    void rebuildChips();

    SavedActionEditorState m_state;
    ChooserServices m_services;
    std::vector<QString> m_existingGroups;
    QLineEdit* m_name;
    ActionKindPicker* m_kind;
    QVBoxLayout* m_valueHost = nullptr;
    ActionValueEditor* m_value = nullptr;
    LibraryIconRow* m_iconRow = nullptr;
    QPointer<PopoverFrame> m_iconPopover;
    QLineEdit* m_group;
    QWidget* m_chips;
    QScrollArea* m_chipRow = nullptr;
};

} // namespace tessarune
