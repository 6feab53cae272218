#pragma once

#include "Data/Stores/ControllerTurns.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorModel.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tessarune::test {

inline QUuid uuid(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

using Names = std::vector<std::string>;

template <class Menus>
Names names(const Menus& menus) {
    Names result;
    for (const auto& menu : menus) {
        result.push_back(menu->name.toStdString());
    }
    return result;
}

// The menus as the model's look-ups take them, owning nothing: `menus` must outlive the result.
inline std::vector<SharedMenu> addressesOf(const std::vector<Menu>& menus) {
    std::vector<SharedMenu> result;
    for (const Menu& menu : menus) {
        result.emplace_back(std::shared_ptr<const Menu>(), &menu);
    }
    return result;
}

inline Menu menu(int n, const char* name, int profile = 1) { return Menu(uuid(n), uuid(profile), QString::fromUtf8(name)); }

// A pane's model on the real controller over a store whose writes really suspend.
struct ProfileFixture {
    std::shared_ptr<test::ScriptableMenuStore> store = std::make_shared<test::ScriptableMenuStore>();
    MenusController controller;
    test::ManualAppClock clock;
    MenuSelection selection;
    std::unique_ptr<ProfileEditorModel> model;

    explicit ProfileFixture(std::optional<QString> bundleID = QStringLiteral("org.example.app")) {
        controller.setup(store);
        selection.setSelectedItemID(uuid(999));
        model = std::make_unique<ProfileEditorModel>(controller, std::move(bundleID), selection, clock);
    }
    void put(std::vector<Profile> profiles, std::vector<Menu> menus) {
        awaitTask(store->inner->addProfiles(std::move(profiles)));
        awaitTask(store->inner->addMenus(std::move(menus)));
        awaitTask(controller.load());
        store->calls.clear();
    }
    Profile appProfile(std::vector<QUuid> menuIDs = {}, std::optional<QUuid> defaultID = std::nullopt) {
        return Profile(uuid(1), QStringLiteral("App"), QStringLiteral("org.example.app"), std::nullopt, std::move(menuIDs),
                       defaultID);
    }
    Profile stored() { return *awaitTask(store->inner->profile(uuid(1))); }
    // Waits until every change started before has been published and written, and then `chain - 1`
    // more: adding a menu is a chain of three changes, each started when the one before ends.
    void settle(int chain = 1) { awaitTurns(controller, chain); }
};

} // namespace tessarune::test
