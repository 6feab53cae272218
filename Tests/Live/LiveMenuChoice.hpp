#pragma once

#include "LiveSupport.hpp"

#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tessarune::live {

// Opens the button's menu with a click and clicks its item `index` (-1: the last). The menu runs its
// own event loop, so the item is clicked from a timer inside it.
inline void chooseFromMenu(LiveInput& input, QToolButton* button, int index) {
    bool chosen = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* menu = button->menu();
        if (chosen || !menu->isVisible()) {
            return;
        }
        chosen = true;
        const QList<QAction*> actions = menu->actions();
        QAction* item = actions.at(index < 0 ? actions.size() - 1 : index);
        input.click(menu, menu->actionGeometry(item).center());
    });
    poll.start();
    input.click(button);
    ASSERT_TRUE(waitUntil([&] { return chosen && !button->menu()->isVisible(); }));
}

} // namespace tessarune::live
