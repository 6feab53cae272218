#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>
#include <QHash>

#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessarune {

class AddPill;
class MenuRow;
class ProfileEditorModel;

// The left column of the profile editor, 220 wide: the profile's name and menu count, for an
// application's profile its ring-entry mode and centre label, the add pill, and the menus as rows.
// Ctrl+C in the focused list copies the shown menu into the pane's clipboard; the centre label
// commits on Return, when the field loses focus and when the column goes away while it is edited.
class MenuListColumn final : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 220;

    explicit MenuListColumn(ProfileEditorModel& model, QWidget* parent = nullptr);
    ~MenuListColumn() override;

    // Redraws from the model; rows of menus still listed are kept (hover and scroll survive).
    void refresh();
    // Commits the centre label when its field is being edited.
    void commitLabelIfEditing();

    QWidget* list() const;
    QLineEdit* coreLabelField() const { return m_coreField; }
    MenuRow* row(const QUuid& menuID) const;
    int rowCount() const { return int(m_rows.size()); }
    bool showsEmptyState() const;
    QString countText() const;

signals:
    void addRequested();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void commitLabel();
    void rebuildRows();

    ProfileEditorModel& m_model;
    QLabel* m_title;
    QLabel* m_count;
    QWidget* m_appControls;
    QWidget* m_segments[2];
    QLabel* m_ringEntryExplanation;
    QLineEdit* m_coreField;
    AddPill* m_add;
    QScrollArea* m_scroll;
    QWidget* m_listContent;
    QVBoxLayout* m_listLayout;
    QWidget* m_empty;
    QHash<QUuid, MenuRow*> m_rows;
    std::vector<QUuid> m_order;
    std::optional<QUuid> m_lastSelected;
    bool m_firstRefresh = true;
};

} // namespace tessarune
