#pragma once

#include "Features/Onboarding/PermissionSpec.hpp"

#include <QMap>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessarune {

class StyledButton;

// One permission's row: badge, title with its required/recommended tag, reason, and either the
// granted mark or the grant button.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    PermissionRow(const PermissionSpec& spec, bool granted, QWidget* parent = nullptr);

    bool granted() const { return m_granted; }
    const QString& id() const { return m_id; }
    QString tagText() const;
    // The grant button, null in the granted look.
    StyledButton* grantButton() const { return m_grantButton; }
    // The "granted" text, null in the missing look.
    QLabel* grantedLabel() const { return m_grantedLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_id;
    bool m_granted;
    bool m_required;
    StyledButton* m_grantButton = nullptr;
    QLabel* m_grantedLabel = nullptr;
};

// The live list of the program's permissions. While it is visible it reads every permission's state
// at once and then every 0.8 s, and shows a restart button (with a note) while any is missing. With
// fixed preview states it reads nothing.
class PermissionChecklist : public QWidget {
    Q_OBJECT
public:
    using States = QMap<QString, bool>;
    static constexpr int pollIntervalMs = 800;

    PermissionChecklist(std::vector<PermissionSpec> specs, std::function<void()> onRelaunch,
                        std::optional<States> previewGranted = std::nullopt, QWidget* parent = nullptr);

    // The preview's state of `id` when there is a preview, else the polled one; unknown ids are false.
    static bool state(const QString& id, const std::optional<States>& preview, const States& granted);
    // Every permission granted; the required flag does not matter and an empty list counts as granted.
    static bool allGranted(const std::vector<PermissionSpec>& specs, const std::optional<States>& preview,
                           const States& granted);

    const States& granted() const { return m_granted; }
    bool isPolling() const { return m_timer.isActive(); }
    std::vector<PermissionRow*> rows() const { return m_rows; }
    // Null while every permission is granted.
    StyledButton* relaunchButton() const { return m_relaunch; }
    QLabel* footer() const { return m_footer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void pollOnce();
    void rebuild();

    std::vector<PermissionSpec> m_specs;
    std::function<void()> m_onRelaunch;
    std::optional<States> m_preview;
    States m_granted;
    QTimer m_timer;
    QVBoxLayout* m_layout = nullptr;
    std::vector<PermissionRow*> m_rows;
    StyledButton* m_relaunch = nullptr;
    QLabel* m_footer = nullptr;
};

// The Settings window's permissions pane: a scrolling page with a title, an introduction and the
// checklist of every permission.
class PermissionsPane : public QScrollArea {
    Q_OBJECT
public:
    PermissionsPane(std::vector<PermissionSpec> specs, std::function<void()> onRelaunch, QWidget* parent = nullptr);

    PermissionChecklist* checklist() const { return m_checklist; }

private:
    PermissionChecklist* m_checklist = nullptr;
};

} // namespace tessarune
