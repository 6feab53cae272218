/*
 * Tests what the service interfaces supply by themselves, using small implementations that record
 * the calls they receive. Posting permission falls back to the trust answers, and running a
 * shortcut by name alone ends in the two-argument form without the clipboard. A selectable device
 * is checked as a value, through its id, equality and hash.
 */
#include "Core/Services/Boundaries/AccessibilityServiceProtocol.hpp"
#include "Data/Models/SelectableDevice.hpp"
#include "Core/Services/Boundaries/ShortcutRunnerProtocol.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace tessarune;

namespace {

// Provides only what an accessibility service must; the rest comes from the defaults.
class TrustOnly final : public AccessibilityServiceProtocol {
public:
    bool trusted = false;
    bool grant = false;
    std::vector<bool> requests;

    QCoro::Task<bool> isTrusted() override { co_return trusted; }
    QCoro::Task<bool> requestTrust(bool showPrompt) override {
        requests.push_back(showPrompt);
        co_return grant;
    }
};

class RecordingRunner final : public ShortcutRunnerProtocol {
public:
    std::vector<std::pair<QString, bool>> runs;

    using ShortcutRunnerProtocol::run;
    // Declaring run here would hide the one-argument overload of the base; the using-declaration
    // above keeps it visible on this type.
    QCoro::Task<> run(QString name, bool passClipboard) override {
        runs.emplace_back(name, passClipboard);
        co_return;
    }
    QCoro::Task<QStringList> list() override { co_return {}; }
    QCoro::Task<QStringList> folders() override { co_return {}; }
    QCoro::Task<QStringList> list(QString) override { co_return {}; }
};

} // namespace

TEST(ServiceContracts, PostingPermissionDefaultsToTrust) {
    for (bool trusted : {false, true}) {
        TrustOnly service;
        service.trusted = trusted;
        // Trust and grant differ in each round, so a default that consulted the wrong one would
        // give the wrong answer.
        service.grant = !trusted;
        EXPECT_EQ(test::awaitTask(service.canPostEvents()), trusted);
        EXPECT_TRUE(service.requests.empty());
        EXPECT_EQ(test::awaitTask(service.requestPostEvents()), !trusted);
        // One request was passed on, with the prompt shown.
        EXPECT_EQ(service.requests, std::vector<bool>{true});
    }
}

TEST(ServiceContracts, RunningByNameLeavesTheClipboardOut) {
    RecordingRunner runner;
    ShortcutRunnerProtocol& contract = runner;
    test::awaitTask(contract.run(u"Resize"_qs));
    EXPECT_EQ(runner.runs, (std::vector<std::pair<QString, bool>>{{u"Resize"_qs, false}}));
}

TEST(SelectableDevice, IdentityAndEquality) {
    EXPECT_EQ((SelectableDevice{u"Buds"_qs, u"AA-BB-CC"_qs, true, true}.id()), u"AA-BB-CC"_qs);
    // Without the second field the id is made from the name, prefixed with audio:.
    EXPECT_EQ((SelectableDevice{u"USB Speakers"_qs, std::nullopt, true, false}.id()), u"audio:USB Speakers"_qs);
    const SelectableDevice speaker{u"S"_qs, std::nullopt, true, false};
    const SelectableDevice both{u"S"_qs, std::nullopt, true, true};
    // The ids match although the last flag differs; equality takes that flag into account.
    EXPECT_EQ(speaker.id(), both.id());
    EXPECT_NE(speaker, both);
    EXPECT_EQ(qHash(speaker), qHash(SelectableDevice(speaker)));
}
