/*
 * Declares the panel that shows the editor of one item and owns that editor for as long as it
 * lives. The build functions run once from the constructor and fill in the widget pointers below;
 * after that refresh is the way from the editor's state to the screen. Popovers come and go in
 * between, so their pointers clear themselves, and the value editor is replaced whenever the
 * action's kind changes.
 */
#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/RingAppearance.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/Inspector/InspectorServices.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tessarune {

class SavedAction;

class ActionKindPicker;
class ActionValueEditor;
class ActionLibraryButton;
class FieldBacking;
class InspectorButton;
class InspectorEditor;
class LabelDisplayDropdown;
class LurelIconView;

// The widgets of one item's editor: header, title, icon, action, selection key, label display and
// footer. They draw the editor's state and turn input into one call on it; the editor commits.
class InspectorPanel : public QWidget {
    Q_OBJECT

public:
    // Takes over the editor, which must not be null, as building the header already reads its
    // state. The services are copied, but the objects they point to are borrowed and have to
    // outlive their use here.
    InspectorPanel(std::unique_ptr<InspectorEditor> editor, const InspectorServices& services,
                   QWidget* parent = nullptr);
    // Defined in the source, where InspectorEditor is a complete type; unique_ptr could not delete
    // it from the forward declaration here.
    ~InspectorPanel() override;

    InspectorEditor& editor() const { return *m_editor; }

    // The texts and controls tests and the live suite read.
    QLabel* slotLabel() const { return m_slot; }
    QLineEdit* titleField() const { return m_title; }
    FieldBacking* titleBacking() const { return m_titleBacking; }
    QLabel* titleMessage() const { return m_titleMessage; }
    InspectorButton* iconButton() const { return m_iconButton; }
    // Null while no icon picker exists; the same holds for the library and save popovers below.
    PopoverFrame* iconPopover() const { return m_iconPopover; }
    ActionKindPicker* kindPicker() const { return m_kindPicker; }
    QLabel* valueCaption() const { return m_valueCaption; }
    // Fetch it anew after a change of kind, since the panel then puts another editor in its place.
    ActionValueEditor* valueEditor() const { return m_valueEditor; }
    QWidget* saveButton() const { return m_saveButton; }
    ActionLibraryButton* libraryButton() const { return m_libraryButton; }
    PopoverFrame* libraryPopover() const { return m_libraryPopover; }
    PopoverFrame* savePopover() const { return m_savePopover; }
    QLineEdit* selectionKeyField() const { return m_key; }
    FieldBacking* selectionKeyBacking() const { return m_keyBacking; }
    QLabel* selectionKeyCaption() const { return m_keyCaption; }
    QLabel* selectionKeyWarning() const { return m_keyWarning; }
    LabelDisplayDropdown* labelDisplay() const { return m_labelDisplay; }
    QLabel* labelDisplayCaption() const { return m_labelCaption; }
    QLabel* footerMenuName() const { return m_footerMenu; }
    QLabel* savedNote() const { return m_savedNote; }
    // What the last save to the library from here stored; hidden until one is stored.
    QLabel* librarySavedNote() const { return m_librarySaved; }

    // The icon import's two roads, as the icon picker starts them.
    void importIcon(bool svg);

    // Texts of the captions, for tests.
    static QString labelCaption(const std::optional<RingAppearance::LabelDisplay>& own,
                                RingAppearance::LabelDisplay global);
    static QString keyCaption(const QString& input, const QString& assigned);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideFooter();
    QWidget* buildHeader();
    QWidget* buildTitle();
    QWidget* buildIcon();
    QWidget* buildAction();
    QWidget* buildSelectionKey();
    QWidget* buildLabelDisplay();
    QWidget* buildFooter();
    void openIconPicker();
    void openLibrary();
    void openSaveSheet();
    void showLibrarySaved(const SavedAction& saved, bool stored);
    // Redraws all fields from the editor's state; connected to the editor, the menus and the
    // settings.
    void refresh();
    void rebuildValueEditor();

    // Destroyed before the child widgets, which go with the QWidget base, so the destructor
    // deletes the popovers first.
    std::unique_ptr<InspectorEditor> m_editor;
    InspectorServices m_services;
    // Layout that holds the value caption and, under it, the current value editor.
    QVBoxLayout* m_valueHost = nullptr;

    QLabel* m_slot = nullptr;
    LurelIconView* m_headerIcon = nullptr;
    QLineEdit* m_title = nullptr;
    FieldBacking* m_titleBacking = nullptr;
    QLabel* m_titleMessage = nullptr;
    LurelIconView* m_iconPreview = nullptr;
    InspectorButton* m_iconButton = nullptr;
    // A popover can be destroyed without the panel's doing; QPointer then reads as null and a new
    // one may open.
    QPointer<PopoverFrame> m_iconPopover;
    ActionKindPicker* m_kindPicker = nullptr;
    QLabel* m_valueCaption = nullptr;
    // Null only until the action section is built; refresh relies on it being set.
    ActionValueEditor* m_valueEditor = nullptr;
    QWidget* m_saveButton = nullptr;
    ActionLibraryButton* m_libraryButton = nullptr;
    QPointer<PopoverFrame> m_libraryPopover;
    QPointer<PopoverFrame> m_savePopover;
    QLineEdit* m_key = nullptr;
    FieldBacking* m_keyBacking = nullptr;
    QLabel* m_keyCaption = nullptr;
    QLabel* m_keyWarning = nullptr;
    LabelDisplayDropdown* m_labelDisplay = nullptr;
    QLabel* m_labelCaption = nullptr;
    QLabel* m_footerMenu = nullptr;
    QLabel* m_savedNote = nullptr;
    QLabel* m_librarySaved = nullptr;
    std::optional<Action> m_librarySavedAction; // what the shown note speaks of
};

} // namespace tessarune
