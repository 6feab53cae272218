#include "TessaruneApp/ProgramQuit.hpp"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tessarune {

void quitProgram() {
    QList<QPointer<QWidget>> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            shown.append(window);
        }
    }
    // Sheets and other owned windows before the windows that own them.
    std::stable_partition(shown.begin(), shown.end(),
                          [](const QPointer<QWidget>& window) { return window->parentWidget() != nullptr; });
    for (const QPointer<QWidget>& window : shown) {
        if (window && window->isVisible()) {
            window->close();
        }
    }
    QCoreApplication::exit(0);
}

} // namespace tessarune
