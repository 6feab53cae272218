#include "Data/Stores/MenusController.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Data/Stores/WriteFailure.hpp"
#include "Utilities/UuidText.hpp"

#include <QPointer>

#include <algorithm>

namespace tessarune {

MenusController::MenusController(QObject* parent)
    : QObject(parent) {}

MenusController::~MenusController() = default;

MenusController& MenusController::shared() {
    static MenusController* instance = new MenusController(); // lives as long as the process
    return *instance;
}

std::unique_ptr<MenusController> MenusController::preview(std::vector<Profile> profiles, std::vector<Menu> menus) {
    auto controller = std::make_unique<MenusController>();
    controller->m_profiles = std::move(profiles);
    controller->m_menus = std::move(menus);
    controller->m_seedDefaults = UserDefaults(QStringLiteral("tessarune.preview.") + uuidText(QUuid::createUuid()));
    return controller;
}

void MenusController::setup(std::shared_ptr<MenuStoring> store) {
    m_store = std::move(store);
}

void MenusController::setProfiles(std::vector<Profile> profiles) {
    if (profiles == m_profiles) {
        return;
    }
    m_profiles = std::move(profiles);
    emit profilesChanged();
}

void MenusController::setMenus(std::vector<Menu> menus) {
    if (menus == m_menus) {
        return;
    }
    m_menus = std::move(menus);
    emit menusChanged();
}

void MenusController::setLastWriteError(const std::optional<QString>& text) {
    if (text == m_lastWriteError) {
        return;
    }
    m_lastWriteError = text;
    emit lastWriteErrorChanged();
}

void MenusController::notifyMenusChanged() {
    if (m_onMenusChanged) {
        m_onMenusChanged(m_menus);
    }
}

QCoro::Task<bool> MenusController::runWrite(QString label, Body body) {
    const auto store = m_store;
    if (!store) {
        co_return false;
    }
    QPointer<MenusController> self(this);
    bool succeeded = false;
    QString failure;
    try {
        auto writing = body(*store);
        co_await writing;
        succeeded = true;
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (!self) {
        co_return succeeded;
    }
    if (succeeded) {
        setLastWriteError(std::nullopt);
    } else {
        setLastWriteError(writeFailureText(label));
        AppLog::app().error(QStringLiteral("MenuStore write failed [%1]: %2").arg(label, failure));
    }
    co_return succeeded;
}

QCoro::Task<> MenusController::readSnapshot(bool keepOnFailure) {
    const auto store = m_store;
    if (!store) {
        co_return;
    }
    QPointer<MenusController> self(this);
    bool complete = true;
    std::optional<std::vector<Profile>> profiles;
    try {
        auto reading = store->allProfiles();
        profiles = co_await reading;
    } catch (const std::exception& error) {
        complete = false;
        AppLog::data().error(QStringLiteral("MenuStore: the profiles cannot be read: %1").arg(errorDescription(error)));
    }
    if (!self) {
        co_return;
    }
    if (profiles) {
        setProfiles(std::move(*profiles));
    } else if (!keepOnFailure) {
        setProfiles({});
    }
    // Code running between the two reads sees the new profiles with the previous menus.
    std::optional<std::vector<Menu>> menus;
    try {
        auto reading = store->allMenus();
        menus = co_await reading;
    } catch (const std::exception& error) {
        complete = false;
        AppLog::data().error(QStringLiteral("MenuStore: the menus cannot be read: %1").arg(errorDescription(error)));
    }
    if (!self) {
        co_return;
    }
    if (menus) {
        setMenus(std::move(*menus));
    } else if (!keepOnFailure) {
        setMenus({});
    }
    m_snapshotComplete = complete;
    notifyMenusChanged();
}

QCoro::Task<> MenusController::load() {
    auto reading = readSnapshot(false);
    co_await reading;
}

QCoro::Task<> MenusController::reloadSnapshot() {
    auto reading = readSnapshot(true);
    co_await reading;
}

QCoro::Task<> MenusController::storeWrite(QString label, Body body) {
    if (!m_store) {
        co_return;
    }
    QPointer<MenusController> self(this);
    auto writing = runWrite(std::move(label), std::move(body));
    co_await writing;
    if (!self) {
        co_return;
    }
    // Also after a failure: the snapshot shows what the store really holds.
    auto reloading = reloadSnapshot();
    co_await reloading;
}

QCoro::Task<std::optional<Profile>> MenusController::addProfile(Profile profile) {
    if (!m_store) {
        co_return std::nullopt;
    }
    auto writing = storeWrite(QStringLiteral("プロファイル作成"), [profile](MenuStoring& s) { return s.addProfile(profile); });
    co_await writing;
    co_return profile;
}

QCoro::Task<> MenusController::updateProfile(Profile profile) {
    auto writing = storeWrite(QStringLiteral("プロファイル更新"),
                              [profile = std::move(profile)](MenuStoring& s) { return s.updateProfile(profile); });
    co_await writing;
}

QCoro::Task<> MenusController::removeProfile(QUuid id) {
    auto writing = storeWrite(QStringLiteral("プロファイル削除"), [id](MenuStoring& s) { return s.removeProfile(id); });
    co_await writing;
}

QCoro::Task<std::optional<Menu>> MenusController::addMenu(Menu menu) {
    if (!m_store) {
        co_return std::nullopt;
    }
    auto writing = storeWrite(QStringLiteral("メニュー作成"), [menu](MenuStoring& s) { return s.addMenu(menu); });
    co_await writing;
    co_return menu;
}

QCoro::Task<> MenusController::updateMenu(Menu menu) {
    auto writing =
        storeWrite(QStringLiteral("メニュー更新"), [menu = std::move(menu)](MenuStoring& s) { return s.updateMenu(menu); });
    co_await writing;
}

QCoro::Task<> MenusController::removeMenu(QUuid id) {
    auto writing = storeWrite(QStringLiteral("メニュー削除"), [id](MenuStoring& s) { return s.removeMenu(id); });
    co_await writing;
}

QCoro::Task<> MenusController::addTrigger(Trigger trigger, QUuid menuID) {
    std::optional<Menu> found = menu(menuID);
    if (!found) {
        co_return;
    }
    auto& triggers = found->triggers;
    const auto it =
        std::find_if(triggers.begin(), triggers.end(), [&](const Trigger& t) { return t.id() == trigger.id(); });
    if (it != triggers.end()) {
        *it = trigger;
    } else {
        triggers.push_back(trigger);
    }
    auto writing = updateMenu(std::move(*found));
    co_await writing;
}

QCoro::Task<> MenusController::setOperationMode(OperationMode mode, QUuid triggerID, QUuid menuID) {
    std::optional<Menu> found = menu(menuID);
    if (!found) {
        co_return;
    }
    auto& triggers = found->triggers;
    const auto it =
        std::find_if(triggers.begin(), triggers.end(), [&](const Trigger& t) { return t.id() == triggerID; });
    if (it == triggers.end() || it->operationMode() == mode) {
        co_return;
    }
    it->setOperationMode(mode);
    auto writing = updateMenu(std::move(*found));
    co_await writing;
}

QCoro::Task<> MenusController::removeTrigger(QUuid triggerID, QUuid menuID) {
    std::optional<Menu> found = menu(menuID);
    if (!found) {
        co_return;
    }
    if (std::erase_if(found->triggers, [&](const Trigger& t) { return t.id() == triggerID; }) == 0) {
        co_return;
    }
    auto writing = updateMenu(std::move(*found));
    co_await writing;
}

std::optional<Profile> MenusController::profile(const std::optional<QString>& bundleID) const {
    if (!bundleID) {
        const auto it = std::find_if(m_profiles.begin(), m_profiles.end(),
                                     [](const Profile& p) { return !p.appBundleID.has_value(); });
        return it == m_profiles.end() ? std::nullopt : std::optional(*it);
    }
    const Profile* best = nullptr;
    for (const Profile& p : m_profiles) {
        if (p.appBundleID == bundleID && (!best || uuidText(p.id()) < uuidText(best->id()))) {
            best = &p;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

std::optional<Menu> MenusController::menu(const QUuid& id) const {
    const auto it = std::find_if(m_menus.begin(), m_menus.end(), [&](const Menu& m) { return m.id() == id; });
    return it == m_menus.end() ? std::nullopt : std::optional(*it);
}

std::vector<Menu> MenusController::menusFor(const QUuid& profileID) const {
    std::vector<Menu> out;
    std::copy_if(m_menus.begin(), m_menus.end(), std::back_inserter(out),
                 [&](const Menu& m) { return m.profileID == profileID; });
    return out;
}

} // namespace tessarune
