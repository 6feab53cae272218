#pragma once

#include "Features/Settings/ActionEditors/ActionKinds.hpp"
#include "Features/Settings/Inspector/InspectorServices.hpp"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessarune {

class InspectorEditor;
class PopoverFrame;

// The editor of one action kind's parameters. Its controls write the inspector editor's fields; the
// editor decides what is committed. refresh() redraws it from the editor's state.
class ValueEditor : public QWidget {
    Q_OBJECT

public:
    ValueEditor(InspectorEditor& editor, const InspectorServices& services, QWidget* parent = nullptr);
    ~ValueEditor() override;

    Action::Kind kind() const { return m_kind; }
    void refresh();
    // The messages shown now (errors and hints), top to bottom.
    QStringList shownMessages() const;
    QStringList shownErrors() const;
    PopoverFrame* appPopover() const { return m_appPopover; }

    // A message of the value editors: an error in the error colour, else a hint.
    struct Message {
        QString text;
        bool isError = false;
        bool operator==(const Message&) const = default;
    };
    // What the editor of the current kind says for the editor's state.
    static std::vector<Message> messages(const InspectorEditor& editor);

private:
    void build();
    QLabel* addMessageLabel(QVBoxLayout* layout);

    InspectorEditor& m_editor;
    InspectorServices m_services;
    Action::Kind m_kind;
    std::vector<std::function<void()>> m_refreshers;
    std::vector<QLabel*> m_messageLabels;
    QPointer<PopoverFrame> m_appPopover;
};

} // namespace tessarune
