#pragma once

#include "Features/Settings/Shared/SettingsEnvironment.hpp"
#include "Features/Settings/Shared/SettingsWindowModel.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tessarune {

class SettingsSidebar;

// The Settings window "tessarune-main": one window, 1080 x 700 by default, never smaller than
// 920 x 600, centred when it first opens, not restored between launches. Its root area lays the
// sidebar beside the pane of the current selection; the pane is rebuilt only when the selection
// names another profile or pane. A pane that needs more room than is left beside the sidebar's panel
// gets it: the panel folds and opens over the pane instead. Hiding or closing it takes every pane off
// the screen.
// The window may be made again and again around one model, which then keeps the selection.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static const QString windowID;
    static constexpr QSize minimumContentSize{920, 600};

    explicit SettingsWindow(SettingsEnvironment environment, QWidget* parent = nullptr);
    // Around a model that outlives the window.
    SettingsWindow(SettingsEnvironment environment, SettingsWindowModel& model, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Where the window's content goes.
    QWidget* rootArea() const { return m_root; }
    SettingsWindowModel& model() { return m_model; }
    SettingsSidebar* sidebar() const { return m_sidebar; }
    // The pane on the right now, and its identity.
    QWidget* detailPane() const { return m_pane; }
    const QString& detailIdentity() const { return m_paneIdentity; }

    // Shows the window, or brings it forward when it is open already.
    void present();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SettingsWindow(SettingsEnvironment environment, SettingsWindowModel* model, QWidget* parent);
    void showSelection();
    void foldSidebarForRoom();

    SettingsEnvironment m_env;
    std::unique_ptr<SettingsWindowModel> m_ownModel; // when made without one
    SettingsWindowModel& m_model;
    QWidget* m_root = nullptr;
    SettingsSidebar* m_sidebar = nullptr;
    QWidget* m_detailHost = nullptr;
    QPointer<QWidget> m_pane;
    QString m_paneIdentity;
    bool m_placed = false;
};

} // namespace tessarune
