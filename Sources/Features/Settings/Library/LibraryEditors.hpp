#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "DesignSystem/Components/HoverButton.hpp"
#include "Features/Settings/ActionEditors/DeviceChooserDropdown.hpp"
#include "Features/Settings/Library/LibraryEditorState.hpp"
#include "Features/Settings/Shared/ChooserServices.hpp"

#include <QDialog>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace tessarune {

class ActionValueEditor;
class DesktopAppIndex;
class KeyRecordingHub;
class KeyRecorderView;
class LurelIconView;
class NameChooserDropdown;
class PopoverFrame;
class RecipeChooserDropdown;
class TriggerRecorderView;

// The frame of an editor sheet: title, the fields, Cancel and Save at the foot. Window-modal, always
// light, 380 wide and at least 320 high. Return and Escape save nothing; Escape cancels as closing does.
class EditorScaffold : public QDialog {
    Q_OBJECT
public:
    EditorScaffold(const QString& title, QWidget* parent);
    // A labelled field; `control` goes under `label`.
    void addField(const QString& label, QWidget* control);
    void setCanSave(bool canSave);
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QString title() const;

signals:
    void saveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void focusFirstField();

    int m_contentHeight = 0; // the height the sheet last took from its content
    QLabel* m_title;
    QVBoxLayout* m_fields;
    QAbstractButton* m_cancel;
    QAbstractButton* m_save;
};

// A borderless drop-down over a list of choices (no menu indicator): the label of the choice shown,
// a chevron; choosing an item sets it.
class LibChoicePicker : public QToolButton {
    Q_OBJECT
public:
    struct Choice {
        QString label;
        QString symbol; // may be empty
        // Why the choice cannot be made here: shown disabled with the reason. Empty: available.
        QString unavailable = {};
    };
    LibChoicePicker(std::vector<Choice> choices, bool showSymbol, QWidget* parent = nullptr);
    int selected() const { return m_selected; }
    void setSelected(int index);
    const std::vector<Choice>& choices() const { return m_choices; }
    QSize sizeHint() const override;

signals:
    // The user chose the item at `index` (already selected).
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Choice> m_choices;
    bool m_showSymbol;
    int m_selected = 0;
};

// The saved-action editor's icon row: a wide button with the icon (or the kind's symbol when none is
// set) and its caption, and, while an icon is set, a reset button back to the automatic icon.
class LibraryIconRow : public QWidget {
    Q_OBJECT
public:
    explicit LibraryIconRow(DesktopAppIndex* apps, QWidget* parent = nullptr);
    // `icon` absent: the automatic icon, drawn as `kindSymbol`.
    void setIcon(const std::optional<LurelIcon>& icon, const QString& kindSymbol);
    QAbstractButton* mainButton() const { return m_main; }
    QAbstractButton* resetButton() const { return m_reset; }
    LurelIconView* tile() const { return m_tile; }
    QString caption() const;

signals:
    void pickRequested();
    void resetRequested();

private:
    QAbstractButton* m_main;
    QAbstractButton* m_reset;
    LurelIconView* m_tile;
};
// The sheet of a saved trigger: name, recorded trigger, operation mode.
class SavedTriggerEditor : public EditorScaffold {
    Q_OBJECT
public:
    SavedTriggerEditor(const std::optional<SavedTrigger>& initial, KeyRecordingHub& recording, QWidget* parent);
    const SavedTriggerEditorState& state() const { return m_state; }
    QLineEdit* nameField() const { return m_name; }
    LibChoicePicker* modePicker() const { return m_mode; }
    TriggerRecorderView* recorder() const { return m_recorder; }
    // What a recording delivers.
    void setRecorded(const TriggerKind& kind);

signals:
    // Save was pressed with a trigger that can be saved.
    void saved(const SavedTrigger& trigger);

private:
    void refresh();

    SavedTriggerEditorState m_state;
    QLineEdit* m_name;
    QLabel* m_recorded;
    TriggerRecorderView* m_recorder;
    LibChoicePicker* m_mode;
};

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
    LibChoicePicker* kindPicker() const { return m_kind; }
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
    LibChoicePicker* m_kind;
    QVBoxLayout* m_valueHost = nullptr;
    ActionValueEditor* m_value = nullptr;
    LibraryIconRow* m_iconRow = nullptr;
    QPointer<PopoverFrame> m_iconPopover;
    QLineEdit* m_group;
    QWidget* m_chips;
    QScrollArea* m_chipRow = nullptr;
};

} // namespace tessarune
