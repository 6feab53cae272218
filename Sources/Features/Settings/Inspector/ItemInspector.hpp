#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/InspectorServices.hpp"

#include <QPointer>
#include <QScrollArea>

#include <optional>
#include <vector>

namespace tessarune {

class InspectorPanel;

// The inspector column: the editor of the selected item, or a placeholder while none is selected.
// An item with the id of the one shown keeps its editing state; another item (or none) ends the
// current editor, whose pending delayed commit is then made at once.
class ItemInspector : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int columnWidth = 280;

    explicit ItemInspector(InspectorServices services, QWidget* parent = nullptr);
    ~ItemInspector() override;

    // `allMenus` is read when the editor needs it, not copied.
    void setItem(Menu menu, InspectorEditor::MenuLookup allMenus, std::optional<MenuItem> item,
                 InspectorEditor::CommitHandler onCommit);

    // The editor's widgets, or null while the placeholder shows.
    InspectorPanel* panel() const;
    InspectorEditor* editor() const;
    QWidget* emptyState() const { return m_empty; }

private:
    void showWidget(QWidget* widget);

    InspectorServices m_services;
    QPointer<InspectorPanel> m_panel;
    QPointer<QWidget> m_empty;
};

} // namespace tessarune
