#pragma once

#include "Data/Database/DatabaseError.hpp"
#include "Data/Stores/MenuStore.hpp"

#include <QSqlError>

#include <QDeadlineTimer>
#include <QFuture>
#include <QTimer>
#include <QPromise>
#include <QStringList>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tessarune::test {

// A real menu store in memory whose reads and writes can be made to fail; it records each call by
// the name of the operation. With `holdWrites`, each write waits (really suspended) until the test
// releases it, so tests choose when and in which order writes finish.
class ScriptableMenuStore : public MenuStoring {
public:
    std::shared_ptr<MenuStore> inner = MenuStore::inMemory();
    QStringList calls;
    bool failProfileReads = false;
    bool failMenuReads = false;
    bool failProfileWrites = false;
    bool failMenuWrites = false;
    // Writes that store a menu carrying a trigger fail.
    bool failTriggerWrites = false;
    // After this many writes every further write fails, as when the program is killed there: what
    // the earlier writes stored stays.
    std::optional<int> writesBeforeCut;
    // The next this many writes fail as when another program holds the store file past the busy
    // timeout (SQLite's "database is locked").
    int heldElsewhereWrites = 0;
    bool holdWrites = false;
    // Another program holds the store until then: a write waits for it as long as its busy wait
    // allows, and is refused when the wait ends first, as SQLite does.
    std::optional<QDeadlineTimer> heldElsewhereUntil;
    // How long a write waits for that hold: the store's usual busy time until the controller sets one.
    std::chrono::milliseconds busyWait{5000};
    // Each busy wait the controller gave, in order.
    std::vector<std::chrono::milliseconds> busyWaits;

    void setWriteBusyWait(std::chrono::milliseconds wait) override {
        busyWaits.push_back(wait);
        busyWait = wait;
    }

    int count(const char* call) const { return int(calls.count(QLatin1String(call))); }
    int heldWrites() const { return int(m_held.size()); }
    // Lets the held write number `index` (in the order they came) go on.
    void release(int index) { m_held.at(size_t(index))->finish(); }

    QCoro::Task<MenuSnapshot> snapshot() override {
        calls << QStringLiteral("snapshot");
        auto read = inner->snapshot();
        MenuSnapshot snapshot = co_await read;
        if (failProfileReads) {
            snapshot.profiles.reset();
            snapshot.profilesError = QStringLiteral("profiles unreadable");
        }
        if (failMenuReads) {
            snapshot.menus.reset();
            snapshot.menusError = QStringLiteral("menus unreadable");
        }
        co_return snapshot;
    }
    QCoro::Task<> addProfilesAndMenus(std::vector<Profile> profiles, std::vector<Menu> menus) override {
        calls << QStringLiteral("addProfilesAndMenus");
        auto holding = hold();
        co_await holding;
        failIf((failProfileWrites && !profiles.empty()) || (failMenuWrites && !menus.empty()) || withTrigger(menus));
        auto done = inner->addProfilesAndMenus(std::move(profiles), std::move(menus));
        co_await done;
    }

    QCoro::Task<> addProfile(Profile profile) override {
        check("addProfile", failProfileWrites);
        auto done = inner->addProfile(std::move(profile));
        co_await done;
    }
    QCoro::Task<> updateProfile(Profile profile) override {
        check("updateProfile", failProfileWrites);
        auto done = inner->updateProfile(std::move(profile));
        co_await done;
    }
    QCoro::Task<> addProfiles(std::vector<Profile> profiles) override {
        check("addProfiles", failProfileWrites);
        auto done = inner->addProfiles(std::move(profiles));
        co_await done;
    }
    QCoro::Task<std::vector<Profile>> allProfiles() override {
        calls << QStringLiteral("allProfiles");
        if (failProfileReads) {
            throw std::runtime_error("profiles unreadable");
        }
        auto read = inner->allProfiles();
        co_return co_await read;
    }
    QCoro::Task<std::optional<Profile>> profile(QUuid id) override {
        auto read = inner->profile(id);
        co_return co_await read;
    }
    QCoro::Task<std::optional<Profile>> profileForBundleID(std::optional<QString> bundleID) override {
        auto read = inner->profileForBundleID(std::move(bundleID));
        co_return co_await read;
    }
    QCoro::Task<> removeProfile(QUuid id) override {
        check("removeProfile", failProfileWrites);
        auto done = inner->removeProfile(id);
        co_await done;
    }
    QCoro::Task<> addMenu(Menu menu) override {
        check("addMenu", failMenuWrites || withTrigger({menu}));
        auto done = inner->addMenu(std::move(menu));
        co_await done;
    }
    QCoro::Task<> updateMenu(Menu menu) override {
        calls << QStringLiteral("updateMenu");
        auto holding = hold();
        co_await holding;
        auto waiting = waitOutHoldElsewhere();
        co_await waiting;
        failIf(failMenuWrites || withTrigger({menu}));
        auto done = inner->updateMenu(std::move(menu));
        co_await done;
    }
    QCoro::Task<> addMenus(std::vector<Menu> menus) override {
        check("addMenus", failMenuWrites || withTrigger(menus));
        auto done = inner->addMenus(std::move(menus));
        co_await done;
    }
    QCoro::Task<std::vector<Menu>> allMenus() override {
        calls << QStringLiteral("allMenus");
        if (failMenuReads) {
            throw std::runtime_error("menus unreadable");
        }
        auto read = inner->allMenus();
        co_return co_await read;
    }
    QCoro::Task<std::optional<Menu>> menu(QUuid id) override {
        auto read = inner->menu(id);
        co_return co_await read;
    }
    QCoro::Task<std::vector<Menu>> menusFor(QUuid profileID) override {
        auto read = inner->menusFor(profileID);
        co_return co_await read;
    }
    QCoro::Task<> removeMenu(QUuid id) override {
        check("removeMenu", failMenuWrites);
        auto done = inner->removeMenu(id);
        co_await done;
    }

private:
    std::vector<std::shared_ptr<QPromise<void>>> m_held;

    QCoro::Task<> waitOutHoldElsewhere() {
        if (!heldElsewhereUntil || heldElsewhereUntil->hasExpired()) {
            co_return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(heldElsewhereUntil->remainingTimeAsDuration());
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(std::min(left, busyWait));
        auto waiting = qCoro(timer).waitForTimeout();
        co_await waiting;
        if (!heldElsewhereUntil->hasExpired()) {
            throw DatabaseError::fromSql(DatabaseError::Kind::saveFailed, QStringLiteral("committing"),
                                         QSqlError(QString(), QStringLiteral("database is locked"),
                                                   QSqlError::TransactionError, QStringLiteral("5")));
        }
    }

    QCoro::Task<> hold() {
        if (!holdWrites) {
            co_return;
        }
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        m_held.push_back(gate);
        QFuture<void> released = gate->future();
        co_await released;
    }

    int m_writes = 0;

    bool withTrigger(const std::vector<Menu>& menus) const {
        return failTriggerWrites &&
               std::any_of(menus.begin(), menus.end(), [](const Menu& m) { return !m.triggers.empty(); });
    }
    void failIf(bool fail) {
        const bool cut = writesBeforeCut && m_writes >= *writesBeforeCut;
        ++m_writes;
        if (heldElsewhereWrites > 0) {
            --heldElsewhereWrites;
            throw DatabaseError::fromSql(DatabaseError::Kind::saveFailed, QStringLiteral("committing"),
                                         QSqlError(QString(), QStringLiteral("database is locked"),
                                                   QSqlError::TransactionError, QStringLiteral("5")));
        }
        if (fail || cut) {
            throw std::runtime_error("disk full");
        }
    }
    void check(const char* name, bool fail) {
        calls << QLatin1String(name);
        failIf(fail);
    }
};

} // namespace tessarune::test
