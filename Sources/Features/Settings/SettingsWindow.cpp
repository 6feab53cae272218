#include "Features/Settings/SettingsWindow.hpp"

#include "DesignSystem/LurelDimensions.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tessarune {

const QString SettingsWindow::windowID = QStringLiteral("tessarune-main");

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(windowID);
    setWindowTitle(QStringLiteral("Tessarune"));
    setMinimumSize(minimumContentSize);
    resize(LurelWindowSize::settingsScene);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("settings.root"));
    layout->addWidget(m_root);
}

void SettingsWindow::present() {
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void SettingsWindow::requestEdit(std::optional<QString> bundleID) {
    m_pendingEdit = std::move(bundleID);
    ++m_editToken;
    emit editRequested();
}

} // namespace tessarune
