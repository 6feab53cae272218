#pragma once

#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"

#include <QUuid>

#include <gtest/gtest.h>

namespace tessarune::live {

// The real program with a Firefox profile of one menu, `menuName` (its default, holding `items`),
// and then `more` menus, beside the global profile the first launch seeded, read by the next launch:
// its Settings open on that menu. Asserts: call it through ASSERT_NO_FATAL_FAILURE.
inline void openSiteMenu(StartedProgram& started, LiveInput& input, const QString& menuName,
                         std::vector<MenuItem> items = {}, std::vector<Menu> more = {}) {
    const QUuid profileID = QUuid::createUuid(), menuID = QUuid::createUuid();
    Menu site(menuID, profileID, menuName);
    site.items = std::move(items);
    std::vector<QUuid> menuIDs{menuID};
    std::vector<Menu> menus{site};
    for (Menu& other : more) {
        other.profileID = profileID;
        menuIDs.push_back(other.id());
        menus.push_back(std::move(other));
    }
    const qsizetype count = qsizetype(menus.size());
    ASSERT_NO_FATAL_FAILURE(started.stopAfterFirstStartAdding(
        Profile(profileID, QStringLiteral("Firefox"), QStringLiteral("firefox-esr"), std::nullopt, menuIDs, menuID), menus));
    started.program.emplace(started.bus.environment());
    ASSERT_TRUE(started.program->waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(started.log());
    ASSERT_TRUE(started.program->launchAgain()) << qPrintable(started.log());
    OtherClient client;
    ASSERT_TRUE(started.waitForOurActiveWindow(client).has_value());
    QString output;
    for (const QString& row : {QStringLiteral("list item=Firefox %1").arg(count), QStringLiteral("list item=") + menuName}) {
        const QRect at = started.bus.locate(QStringLiteral("Tessarune"), {row}, output).value(row);
        ASSERT_FALSE(at.isNull()) << qPrintable(row) << "\n" << qPrintable(output);
        input.click(at.center());
    }
}

} // namespace tessarune::live
