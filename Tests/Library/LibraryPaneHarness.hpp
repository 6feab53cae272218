#pragma once

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Support/ScriptableLibraryStore.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tessarune::test {

// A library pane, shown offscreen, over a library kept in memory whose writes the test controls.
struct LibraryPaneHarness : ::testing::Test {
    std::shared_ptr<ScriptableLibraryStore> store = std::make_shared<ScriptableLibraryStore>();
    GlobalLibraryController controller;
    std::unique_ptr<LibraryPane> pane;

    void open(GlobalLibrary library) {
        store->stored = std::move(library);
        controller.setup(store);
        awaitTask(controller.load());
        pane = std::make_unique<LibraryPane>(controller, nullptr);
        pane->resize(900, 700);
        pane->show();
        drainEvents();
    }
};

} // namespace tessarune::test
