/*
 * Builds a still column of icon, name, version line and notice, all in the constructor. Icon,
 * colours and texts are read once there, so a later change of palette or window icon does not
 * reach an open window. The widgets are children of the window and go with it. Only Escape is
 * handled here among the keys.
 */
#include "TessaruneApp/AboutWindow.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/WindowCloseButton.hpp"
#include "DesignSystem/Typography.hpp"
#include "Distribution/AppVersion.hpp"
#include "Utilities/Localization.hpp"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tessarune {

const QString AboutWindow::windowID = QStringLiteral("about");

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(A11y::about::root);
    setWindowTitle(L("Tessarune について"));
    setFixedSize(fixedContentSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(24);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("about.icon"));
    icon->setFixedSize(96, 96);
    // The program's icon as every window has it, read safely from the theme (the toolkit's own
    // look-up would read the theme's files by name).
    const QIcon appIcon = QApplication::windowIcon();
    // Without an icon the label stays empty but keeps its 96 x 96 place, so the lines below do not
    // move up.
    if (!appIcon.isNull()) {
        icon->setPixmap(appIcon.pixmap(QSize(96, 96)));
        // pixmap() may return an image smaller than asked for; scaling stretches it to fill the
        // label.
        icon->setScaledContents(true);
    }
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new QLabel(QStringLiteral("Tessarune"), this);
    name->setFont(Typography::title());
    layout->addWidget(name, 0, Qt::AlignHCenter);

    const QColor secondary = palette().color(QPalette::PlaceholderText);
    auto* version = new QLabel(versionString(), this);
    version->setObjectName(QStringLiteral("about.version"));
    version->setFont(Typography::caption());
    version->setStyleSheet(QStringLiteral("color: %1").arg(secondary.name()));
    layout->addWidget(version, 0, Qt::AlignHCenter);

    auto* notice = new QLabel(L("マウスの位置に開くリングから、前面のアプリを操作します。"), this);
    notice->setFont(Typography::caption());
    notice->setStyleSheet(QStringLiteral("color: %1").arg(secondary.name()));
    layout->addWidget(notice, 0, Qt::AlignHCenter);
    // Takes up the height left over, so that the column stays at the top.
    layout->addStretch(1);

    // Without a title bar the window offers its own way to close it with the mouse.
    auto* close = new WindowCloseButton(this);
    close->setObjectName(QStringLiteral("about.close"));
    // The button is in no layout, so it has to be positioned separately.
    close->place();
}

QString AboutWindow::versionString(const QString& shortVersion, const QString& build) {
    // One arg() call fills both places in a single pass, so a "%2" inside the short version would
    // stay as text.
    return QStringLiteral("Version %1 (%2)").arg(AppVersion::shortVersionOr(shortVersion), AppVersion::buildOr(build));
}

QString AboutWindow::versionString() {
    return versionString(AppVersion::shortVersion(), AppVersion::build());
}

void AboutWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Other keys keep the default handling, which lets them travel on to a parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace tessarune
