#pragma once

#include "Features/Settings/ProfileEditor/MenuListModel.hpp"

#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace tessarune {

class AddPill;
class ShorteningLabel;
class MenuListView;
class SettingsWriteErrorBanner;
class ProfileEditorModel;

// The left column of the profile editor, 220 wide: the profile's name and menu count, for an
// application's profile its ring-entry mode and centre label, the add pill, and the menus as a painted
// list. Ctrl+C in the focused list copies the shown menu into the pane's clipboard; the centre label
// commits on Return, when the field loses focus and when the column goes away while it is edited.
class MenuListColumn final : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 220;

    explicit MenuListColumn(ProfileEditorModel& model, QWidget* parent = nullptr);
    ~MenuListColumn() override;

    // Redraws from the model; only rows that changed are repainted (hover and scroll survive).
    void refresh();
    // Commits the centre label when its field is being edited.
    void commitLabelIfEditing();

    QWidget* list() const;
    MenuListView& listView() const;
    QLineEdit* coreLabelField() const { return m_coreField; }
    // The menu's row (null when it is not listed) and its place, or -1.
    const MenuListModel::Row* row(const QUuid& menuID) const;
    int rowIndex(const QUuid& menuID) const;
    int rowCount() const;
    bool showsEmptyState() const;
    QString countText() const;
    // The banner under the add pill: shown with the text while a write failed, hidden without one.
    void setWriteError(const std::optional<QString>& error);
    SettingsWriteErrorBanner* banner() const { return m_banner; }

signals:
    void addRequested();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void commitLabel();

    ProfileEditorModel& m_model;
    ShorteningLabel* m_title;
    QLabel* m_count;
    QWidget* m_appControls;
    QWidget* m_segments[2];
    QLabel* m_ringEntryExplanation;
    QLineEdit* m_coreField;
    AddPill* m_add;
    SettingsWriteErrorBanner* m_banner;
    QWidget* m_emptyBox;
    QWidget* m_empty;
    MenuListModel* m_menus;
    MenuListView* m_list;
    std::optional<QUuid> m_lastSelected;
    bool m_firstRefresh = true;
};

} // namespace tessarune
