#pragma once

#include "Features/Settings/ActionEditors/ActionDraft.hpp"
#include "Features/Settings/ActionEditors/ActionEditorServices.hpp"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tessarune {

class ChooserDropdown;
class KeyRecorderView;
class PopoverFrame;

// The editor of one action kind's parameters over a draft, embedded by the item inspector, a macro
// step card and the saved-action sheet. Every edit is reported as a whole new draft; the host stores
// it and shows what it stores again through setDraft. The host picks the kind (a new kind is a new
// editor) and only the look of its own place: the inspector's fields with their messages, a step's
// compact fields, or the sheet's plain fields.
class ActionValueEditor final : public QWidget {
    Q_OBJECT

public:
    enum class Host { inspector, macroStep, library };

    // A host's own single-line field with `placeholder`.
    using TextFieldFactory = std::function<QLineEdit*(const QString& placeholder, QWidget* parent)>;
    // The saved-action sheet's own controls: its text fields. The other hosts have their own.
    struct SheetControls {
        TextFieldFactory textField;
    };

    // A message under the inspector's fields: an error in the error colour, else a hint.
    struct Message {
        QString text;
        bool isError = false;
        bool operator==(const Message&) const = default;
    };

    ActionValueEditor(Host host, const ActionEditorServices& services, const ActionDraft& draft,
                      const QString& appName = QString(), SheetControls sheetControls = {}, QWidget* parent = nullptr);
    ~ActionValueEditor() override;

    Action::Kind kind() const { return m_kind; }
    const ActionDraft& draft() const { return m_draft; }
    // The name shown for the draft's application: the one picked last, else the host's.
    const QString& appName() const { return m_appName; }
    // Shows a draft of this editor's kind stored elsewhere; what is being reported now stays.
    void setDraft(const ActionDraft& draft, const QString& appName = QString());

    // What the inspector says under the fields for a draft: the key hint, or what is missing.
    static std::vector<Message> messages(const ActionDraft& draft);
    // The messages shown now, top to bottom.
    QStringList shownMessages() const;
    // The name shown for an application: "アプリ未選択" for none, the desktop entry's name, else the
    // identifier.
    static QString appDisplayName(const QString& bundleID, DesktopAppIndex* apps);

    KeyRecorderView* recorder() const { return m_recorder; }
    QLineEdit* lineEdit() const { return m_edit; }
    // The window, system or device operation's option group, if the kind has one.
    QWidget* operationPicker() const { return m_operationPicker; }
    // The device, Shortcut, Wi-Fi or folder chooser, if the kind has one here.
    ChooserDropdown* chooser() const { return m_chooser; }
    QWidget* appButton() const { return m_appButton; }
    PopoverFrame* appPopover() const;

signals:
    void draftEdited(const tessarune::ActionDraft& draft);

private:
    void build();
    void edit(const std::function<void(ActionDraft&)>& change);
    void refresh();
    void addMessageLabel(QVBoxLayout* column);
    void addTextField(QVBoxLayout* column, QString ActionDraft::*field, const QString& placeholder);
    template <class Op>
    void addOperation(QVBoxLayout* column, Op ActionDraft::*field);
    void addAppField(QVBoxLayout* column);
    void openAppPicker(QWidget* anchor, const QString& popoverName);

    Host m_host;
    ActionEditorServices m_services;
    SheetControls m_sheetControls;
    Action::Kind m_kind;
    ActionDraft m_draft;
    ActionDraft m_stored; // what the host showed last
    QString m_appName;
    bool m_reporting = false;
    std::vector<std::function<void()>> m_refreshers;
    std::vector<QLabel*> m_messageLabels;
    KeyRecorderView* m_recorder = nullptr;
    QLineEdit* m_edit = nullptr;
    QWidget* m_operationPicker = nullptr;
    ChooserDropdown* m_chooser = nullptr;
    QWidget* m_appButton = nullptr;
    QPointer<PopoverFrame> m_appPopover;
};

} // namespace tessarune
