#pragma once

#include "Data/Models/Action.hpp"
#include "Features/Settings/ActionEditors/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/MacroEditorServices.hpp"

#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;

namespace tessarune {

class ChooserDropdown;
class KeyRecorderView;

// The value part of one macro step, one control per kind: the key recorder, a text or URL field, the
// application field, an operation pop-up, or the device, Shortcut and Wi-Fi choosers. It keeps no copy
// of the value: it reads the step's action through the binding and writes a whole new action of its
// kind on every edit. Fields keep what is being typed; they show the stored value again when editing
// ends or the step changes elsewhere.
class MacroStepValueEditor final : public QWidget {
    Q_OBJECT
public:
    struct ActionBinding {
        std::function<Action()> read;
        std::function<void(Action)> write;
    };

    MacroStepValueEditor(const MacroEditorServices& services, Action::Kind kind, ActionBinding binding,
                         QWidget* parent = nullptr);

    Action::Kind kind() const { return m_kind; }
    // Shows the step's current action (a change made elsewhere), except in the field being typed into.
    void refresh();

    KeyRecorderView* recorder() const { return m_recorder; }
    QLineEdit* lineEdit() const { return m_edit; }
    QComboBox* operationPicker() const { return m_picker; }
    // The device, Shortcut or Wi-Fi chooser; null without its list in the services.
    ChooserDropdown* chooser() const { return m_chooser; }

    // The name shown for an application step: "アプリ未選択" for none, the desktop entry's name, else
    // the identifier.
    static QString appDisplayName(const QString& bundleID, DesktopAppIndex* apps);

private:
    void build(const MacroEditorServices& services);
    void write(Action action);

    Action::Kind m_kind;
    ActionBinding m_binding;
    bool m_writing = false; // the edit in progress came from this editor
    KeyRecorderView* m_recorder = nullptr;
    QLineEdit* m_edit = nullptr;
    QComboBox* m_picker = nullptr;
    ChooserDropdown* m_chooser = nullptr;
    QWidget* m_appField = nullptr;
    std::function<void()> m_refreshControl;
};

} // namespace tessarune
