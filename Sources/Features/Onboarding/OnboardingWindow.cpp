/*
 * Hosts the onboarding view in a frameless window of fixed size and decides whether to show it.
 * The presenter keeps the services and hands a copy to the window it creates, which passes them on
 * to its view. The finished flag that the view records is what stops the window from being shown
 * again.
 */
#include "Features/Onboarding/OnboardingWindow.hpp"

#include "DesignSystem/Components/WindowCloseButton.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/WindowFit.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tessarune {

OnboardingWindow::OnboardingWindow(OnboardingServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    // Closing destroys the window together with its view, so neither may be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tessarune"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    m_view = new OnboardingView(std::move(services), this);
    layout->addWidget(m_view);
    setFixedSize(LurelWindowSize::onboarding);
    // The window draws its own title area: the page runs up to the top edge, with only the close
    // control over it; the background moves the window.
    auto* close = new WindowCloseButton(this);
    close->setObjectName(QStringLiteral("onboarding.close"));
    close->place();
    m_close = close;
}

// Adding the area's origin keeps the result right on a second screen: a 600 x 500 window in a 1920
// x 1080 area starting at x 1920 goes to (2580, 290).
QPoint OnboardingWindow::centredOrigin(const QRect& area, const QSize& size) {
    return QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void OnboardingWindow::centreOnPointerScreen() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // No screen is found when the pointer lies outside them all; with no primary screen either,
    // the window stays where it is.
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        move(centredOrigin(screen->availableGeometry(), size()));
        WindowFit::keepOnScreen(*this);
    }
}

OnboardingPresenter::OnboardingPresenter(OnboardingServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {}

OnboardingPresenter::~OnboardingPresenter() {
    if (m_window) {
        delete m_window.data();
    }
}

// Returns true only when this call opened a window; a finished onboarding or a window still open
// gives false.
bool OnboardingPresenter::showIfNeeded() {
    if (UserDefaults::standard().boolean(QLatin1String(OnboardingView::finishedKey)) || m_window) {
        return false;
    }
    m_window = new OnboardingWindow(m_services);
    // Positioned before show() so it does not appear elsewhere and jump; the constructor has
    // already fixed the size this needs.
    m_window->centreOnPointerScreen();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    AppLog::app().info(QStringLiteral("Onboarding window shown"));
    return true;
}

} // namespace tessarune
