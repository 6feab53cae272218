#pragma once

#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/DetachedTask.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tessarune::test {

// Changes on the controller take turns, so a change that alters nothing (of a menu that does not
// exist, which writes nothing) ends only after every change started before it.
inline QCoro::Task<> turnOfNoChange(MenusController& controller) {
    return controller.changeMenu(QUuid(), [](Menu&) { return false; });
}

// Awaits `turns` such turns one after another. A change that another starts when it ends (the steps
// of adding a menu) queues behind the turn awaited then, so a chain of n changes needs n turns.
inline void awaitTurns(MenusController& controller, int turns = 1) {
    for (int i = 0; i < turns; ++i) {
        awaitTask(turnOfNoChange(controller));
    }
    drainEvents(5);
}

// Releases the store's held writes one by one, as they come, until every change started before has
// had its turn. A write that never comes fails the test after a generous wait instead of hanging it.
inline void releaseHeldWrites(ScriptableMenuStore& store, MenusController& controller) {
    auto through = std::make_shared<bool>(false);
    startDetached(&controller, turnOfNoChange(controller), QStringLiteral("waiting for the earlier changes"),
                  [through] { *through = true; });
    int next = 0;
    while (!*through) {
        ASSERT_TRUE(spinUntil([&] { return *through || store.heldWrites() > next; }, 60000))
            << "a change neither wrote nor ended";
        if (store.heldWrites() > next) {
            store.release(next++);
        }
    }
    drainEvents(5);
}

} // namespace tessarune::test
