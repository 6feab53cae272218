#pragma once

#include "Utilities/UserDefaults.hpp"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace tessarune {

class DesktopMotionSettings;
class HotkeyPracticeGate;
class InputPermissions;
class StyledButton;

// What the first-run window needs of the rest of the program.
struct OnboardingServices {
    std::shared_ptr<InputPermissions> permissions;
    // Restarts the program (the permission page's restart button).
    std::function<void()> relaunch;
    // The desktop's reduce-motion preference; none: motion stays on.
    DesktopMotionSettings* motion = nullptr;
    // Where grabbed presses of the practised hotkey are offered; none: the practice sees only the
    // window's own key events.
    HotkeyPracticeGate* gate = nullptr;
};

// The content of the first-run window: four pages (welcome, permission, practice, ready), the page
// dots and the back/forward buttons. While it is shown and the onboarding is unfinished it checks
// the posting permission every 0.8 s and leaves the permission page by itself once it is granted.
// "はじめる" records the finished onboarding and closes the window this view is in.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* finishedKey = "hasFinishedOnboarding";
    static constexpr int pollIntervalMs = 800;

    explicit OnboardingView(OnboardingServices services, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // The buttons of a page index: the left one (absent on the first page) and the right one.
    struct Button {
        QString title;
        QString identifier;
        bool primary = false;
    };
    struct ButtonRow {
        std::optional<Button> left;
        Button right;
    };
    static ButtonRow buttonsFor(int pageIndex);
    // A page dot's width and opacity for the page shown (none is current past the last page).
    struct Dot {
        double width;
        double opacity;
    };
    static Dot dot(int index, int currentPage);

    int currentPage() const { return m_page; }
    QWidget* pageWidget() const { return m_pageWidget; }
    // The left button while the page has one.
    StyledButton* leftButton() const;
    StyledButton* rightButton() const { return m_right; }
    bool isPolling() const { return m_poll.isActive(); }
    bool postEventGranted() const { return m_postEventGranted; }
    bool reduceMotion() const;

    // Next page (animated unless motion is reduced); no upper bound.
    void advance();
    // One page back at once; the page gone back to stays until the user moves on.
    void back();
    // Records the finished onboarding and closes this view's own window.
    void finish();

signals:
    void pageChanged(int page);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Dots;

    void showPage(int page, bool animated);
    void updateButtons();
    void fitPage(QWidget* page);
    void pollOnce();
    bool finished() const;

    OnboardingServices m_services;
    UserDefaults m_defaults;
    int m_page = 0;
    bool m_postEventGranted = false;
    bool m_cameBack = false; // the page shown was reached with "戻る"
    QTimer m_poll;
    QVBoxLayout* m_pageArea = nullptr;
    QPointer<QWidget> m_pageWidget;
    QVBoxLayout* m_controls = nullptr;
    Dots* m_dots = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    StyledButton* m_left = nullptr;
    StyledButton* m_right = nullptr;
    std::optional<QPoint> m_moveGrip; // the pointer's place in the window while its background is dragged
};

} // namespace tessarune
