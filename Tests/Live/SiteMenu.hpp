#pragma once

#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"

#include <QUuid>

#include <gtest/gtest.h>

namespace tessarune::live {

// The real program with a Firefox profile of one menu, `menuName`, beside the global profile the
// first launch seeded, read by the next launch: its Settings open on that menu. Asserts: call it
// through ASSERT_NO_FATAL_FAILURE.
inline void openSiteMenu(StartedProgram& started, LiveInput& input, const QString& menuName) {
    const QUuid profileID = QUuid::createUuid(), menuID = QUuid::createUuid();
    ASSERT_NO_FATAL_FAILURE(started.stopAfterFirstStartAdding(
        Profile(profileID, QStringLiteral("Firefox"), QStringLiteral("firefox-esr"), std::nullopt, {menuID}, menuID),
        {Menu(menuID, profileID, menuName)}));
    started.program.emplace(started.bus.environment());
    ASSERT_TRUE(started.program->waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(started.log());
    ASSERT_TRUE(started.program->launchAgain()) << qPrintable(started.log());
    OtherClient client;
    ASSERT_TRUE(started.waitForOurActiveWindow(client).has_value());
    QString output;
    for (const QString& row : {QStringLiteral("list item=Firefox 1"), QStringLiteral("list item=") + menuName}) {
        const QRect at = started.bus.locate(QStringLiteral("Tessarune"), {row}, output).value(row);
        ASSERT_FALSE(at.isNull()) << qPrintable(row) << "\n" << qPrintable(output);
        input.click(at.center());
    }
}

} // namespace tessarune::live
