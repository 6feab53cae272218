#pragma once

#include "Support/TestEnvironment.hpp"

#include <QString>
#include <QWidget>

namespace tessarune::test {

// What a reader was told last in `context`'s window (the element A11y::announce shows); empty when
// nothing is shown.
inline QString shownAnnouncement(const QWidget* context) {
    const QWidget* window = context->window();
    for (const QWidget* element :
         window->findChildren<const QWidget*>(QStringLiteral("a11y.announcement"), Qt::FindDirectChildrenOnly)) {
        if (element->isVisible()) {
            return element->accessibleName();
        }
    }
    return {};
}

// Waits until `told` is what a reader was told last in `context`'s window.
inline bool announcedSoon(const QWidget* context, const QString& told) {
    return spinUntil([&] { return shownAnnouncement(context) == told; });
}

} // namespace tessarune::test
