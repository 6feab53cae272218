#pragma once

#include "Features/Onboarding/OnboardingView.hpp"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAbstractButton;

namespace tessarune {

// The first-run window: 480 x 540, fixed size, without the window manager's title bar (it draws its
// own: a close control over the page), moved by dragging its background, deleted when it closes.
class OnboardingWindow : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWindow(OnboardingServices services, QWidget* parent = nullptr);

    OnboardingView* view() const { return m_view; }
    QAbstractButton* closeControl() const { return m_close; }

    // Where a window of `size` sits centred in `area` (a screen's available area).
    static QPoint centredOrigin(const QRect& area, const QSize& size);
    // Centres the window on the screen under the pointer.
    void centreOnPointerScreen();

private:
    OnboardingView* m_view = nullptr;
    QAbstractButton* m_close = nullptr;
};

// Shows the first-run window at launch when the onboarding was never finished, and keeps at most
// one open; it forgets the window when the window closes.
class OnboardingPresenter : public QObject {
    Q_OBJECT
public:
    explicit OnboardingPresenter(OnboardingServices services, QObject* parent = nullptr);
    ~OnboardingPresenter() override;

    // Shows the window unless the onboarding is finished or its window is already open (which is
    // then left where it is). True when it opened one.
    bool showIfNeeded();
    OnboardingWindow* window() const { return m_window; }

private:
    OnboardingServices m_services;
    QPointer<OnboardingWindow> m_window;
};

} // namespace tessarune
