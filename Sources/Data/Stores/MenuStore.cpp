/*
 * Stores profiles and menus by running each database operation as a job on one executor and
 * handing its result back through an awaited task. A job fetches rows, turns them into record
 * models and then into Profile or Menu values; writes go the other way, through transaction and
 * write. The jobs share one lazily made DatabaseContext, which is why the fetch helpers and
 * transaction belong inside executor jobs. Single-record writes pass through the list versions, so
 * adding and updating follow the same path.
 */
#include "Data/Stores/MenuStore.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Data/Database/DatabaseContext.hpp"
#include "Data/Models/MenuRemoval.hpp"
#include "Data/Stores/MenuModel.hpp"
#include "Data/Stores/ProfileModel.hpp"
#include "Utilities/MovedResult.hpp"
#include "Utilities/UuidText.hpp"

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace tessarune {

namespace {

const QString profileTable = QString::fromLatin1(ProfileModel::entityName);
const QString menuTable = QString::fromLatin1(MenuModel::entityName);
const QString idColumn = QStringLiteral("id");

using Condition = std::optional<std::pair<QString, QVariant>>;

// An absent condition selects the whole table and an absent limit leaves the number of rows open.
// The sort column name is common to both tables, which lets profiles and menus share this
// function.
DatabaseFetchRequest request(const QString& table, const Condition& condition, bool sortedByName,
                             std::optional<int> limit) {
    DatabaseFetchRequest fetch{table, std::nullopt, {}, limit};
    if (condition) {
        fetch.condition = DatabaseCondition{condition->first, condition->second};
    }
    if (sortedByName) {
        fetch.sortBy.push_back({QStringLiteral("name"), true, DatabaseSortOrder::Comparison::localizedStandard});
    }
    return fetch;
}

// Records are read through fromRow; one without a readable id cannot be shown or changed.
template <class Model>
std::vector<Model> modelsOf(const std::vector<DatabaseRow>& rows) {
    std::vector<Model> models;
    models.reserve(rows.size());
    for (const auto& row : rows) {
        // Skipping happens after the fetch, so the result can be shorter than the rows. With a
        // limit of 1, a single row whose id cannot be read gives an empty result, just as a
        // missing record does.
        if (auto model = Model::fromRow(row)) {
            models.push_back(std::move(*model));
        } else {
            AppLog::data().warning(QStringLiteral("MenuStore: a %1 record without a readable id is skipped")
                                       .arg(QLatin1String(Model::entityName)));
        }
    }
    return models;
}

// Ids are compared as text, so the value must be made by uuidText, the same function that
// MenuModel::row uses to write the id column.
Condition byID(const QUuid& id) {
    return std::pair{idColumn, QVariant(uuidText(id))};
}

} // namespace

// Futures are made before they are awaited, never inside the co_await expression: g++ 12 destroys the
// temporaries of such an expression (here the job and its captured values) twice.

DatabaseSchema MenuStore::schema() {
    return DatabaseSchema{QString::fromLatin1(schemaVersion), {ProfileModel::table(), MenuModel::table()}};
}

// Members are set in the order the header declares them. The container comes first because the
// parameter is empty after the move, so the archive and the executor options read m_container
// instead. No context exists yet; the first job that needs one makes it.
MenuStore::MenuStore(std::shared_ptr<const DatabaseContainer> container)
    : m_container(std::move(container))
    , m_archive(m_container->configuration())
    , m_executor(QStringLiteral("MenuStore"), DatabaseContext::executorOptions(*m_container, m_context)) {}

// Waiting matters because the job captures this: the reset has to finish before the members are
// destroyed.
MenuStore::~MenuStore() {
    // The connection belongs to the executor's thread and is closed there.
    m_executor.run([this] { m_context.reset(); }).waitForFinished();
}

std::shared_ptr<MenuStore> MenuStore::inMemory() {
    return std::make_shared<MenuStore>(DatabaseContainer::open(schema(), DatabaseConfiguration::inMemory()));
}

// The future is dropped, so this neither waits for the opening nor reports its failure.
void MenuStore::prepare() {
    m_executor.run([this] { context().open(); });
}

// Made on first use, so the first caller decides the thread it belongs to. Calling this outside an
// executor job would tie the connection to the wrong thread.
DatabaseContext& MenuStore::context() {
    if (!m_context) {
        m_context = std::make_unique<DatabaseContext>(m_container);
    }
    return *m_context;
}

// Runs the change against the shared context and saves once at the end. Do not nest calls: the
// inner one would save the outer one's unfinished changes, and a later failure could no longer
// take them back.
template <class Change>
void MenuStore::transaction(Change&& change) {
    try {
        change(context());
        context().save();
    } catch (...) {
        // Nothing half-applied may ride along with a later save.
        context().rollback();
        // Rethrown so that the failure travels through the job's future to the awaiting caller.
        throw;
    }
}

// Stored must be the record as it was before the change, because its undecodable blobs are read
// here, ahead of the row that replaces them. For a new record it is absent and there is nothing to
// keep.
template <class Model>
void MenuStore::write(const QString& table, const std::optional<Model>& stored, const QVariantMap& row) {
    if (stored) {
        m_archive.keepReplaced(QString::fromLatin1(Model::entityName), stored->id(), stored->undecodableBlobs(), row);
    }
    context().insertOrUpdate(table, row);
}

// Absent means that no row has this id. Writers use the result to learn what they are about to
// replace.
std::optional<ProfileModel> MenuStore::fetchProfileModel(const QUuid& id) {
    auto models = fetchProfileModels(byID(id), false, 1);
    return models.empty() ? std::nullopt : std::optional(std::move(models.front()));
}

std::optional<MenuModel> MenuStore::fetchMenuModel(const QUuid& id) {
    auto models = fetchMenuModels(byID(id), false, 1);
    return models.empty() ? std::nullopt : std::optional(std::move(models.front()));
}

std::vector<ProfileModel> MenuStore::fetchProfileModels(const Condition& condition, bool sortedByName,
                                                        std::optional<int> limit) {
    return modelsOf<ProfileModel>(context().fetch(request(profileTable, condition, sortedByName, limit)));
}

std::vector<MenuModel> MenuStore::fetchMenuModels(const Condition& condition, bool sortedByName,
                                                  std::optional<int> limit) {
    return modelsOf<MenuModel>(context().fetch(request(menuTable, condition, sortedByName, limit)));
}

QCoro::Task<> MenuStore::addProfile(Profile profile) {
    std::vector<Profile> one;
    one.push_back(std::move(profile));
    auto done = addProfiles(std::move(one));
    co_await done;
}

// Adding already inserts or replaces by id, so an update needs no code of its own, and updating a
// missing profile inserts it.
QCoro::Task<> MenuStore::updateProfile(Profile profile) {
    auto done = addProfile(std::move(profile));
    co_await done;
}

// The profiles are moved into the job because it runs on another thread while this coroutine is
// suspended. One failing profile undoes the ones before it in the list, as the save comes after
// the loop.
QCoro::Task<> MenuStore::addProfiles(std::vector<Profile> profiles) {
    auto done = m_executor.run([this, profiles = std::move(profiles)] {
        transaction([&](DatabaseContext&) {
            for (const Profile& profile : profiles) {
                write(profileTable, fetchProfileModel(profile.id()), ProfileModel::make(profile).row());
            }
        });
    });
    co_await done;
}

// Conversion to Profile also happens inside the job, so the awaiting thread receives finished
// values and no record models.
QCoro::Task<std::vector<Profile>> MenuStore::allProfiles() {
    auto profiles = m_executor.run([this] {
        std::vector<Profile> out;
        for (const ProfileModel& model : fetchProfileModels(std::nullopt, true)) {
            out.push_back(model.toProfile());
        }
        return out;
    });
    co_return co_await profiles;
}

QCoro::Task<std::optional<Profile>> MenuStore::profile(QUuid id) {
    auto found = m_executor.run([this, id]() -> std::optional<Profile> {
        const auto models = fetchProfileModels(byID(id), false, 1);
        return models.empty() ? std::nullopt : std::optional(models.front().toProfile());
    });
    co_return co_await found;
}

QCoro::Task<std::optional<Profile>> MenuStore::profileForBundleID(std::optional<QString> bundleID) {
    auto found = m_executor.run([this, bundleID = std::move(bundleID)]() -> std::optional<Profile> {
        const QVariant value = bundleID ? QVariant(*bundleID) : QVariant(); // no identifier matches NULL
        std::vector<Profile> profiles;
        for (const ProfileModel& model : fetchProfileModels(std::pair{QStringLiteral("appBundleID"), value}, false)) {
            profiles.push_back(model.toProfile());
        }
        if (profiles.empty()) {
            return std::nullopt;
        }
        // The fetch is unsorted, so the choice among several profiles of one application is made
        // by id text: one starting with "0f" wins over one starting with "3a".
        // MenusController::profile breaks ties for a given identifier the same way, which keeps
        // both answers equal.
        return *std::min_element(profiles.begin(), profiles.end(), [](const Profile& a, const Profile& b) {
            return uuidText(a.id()) < uuidText(b.id());
        });
    });
    co_return co_await found;
}

QCoro::Task<> MenuStore::removeProfile(QUuid id) {
    auto done = m_executor.run([this, id] {
        // Without the profile nothing is removed, not even menus that still carry its id in
        // profileID.
        if (fetchProfileModels(byID(id), false, 1).empty()) {
            return;
        }
        transaction([&](DatabaseContext& context) {
            // Its menus are those naming it, whatever its own list says.
            for (const MenuModel& menu : fetchMenuModels(std::pair{QStringLiteral("profileID"), QVariant(uuidText(id))}, false)) {
                context.remove(menuTable, uuidText(menu.id()));
            }
            context.remove(profileTable, uuidText(id));
        });
    });
    co_await done;
}

QCoro::Task<MenuSnapshot> MenuStore::snapshot() {
    // Every menu with every item: handed over, not copied, on the awaiting (main) thread.
    auto reading = movedResult(m_executor.run([this] {
        // One read transaction spans both fetches, so the menus belong to the same saved state as
        // the profiles even if another connection writes in between.
        return context().readTransaction([this] {
            MenuSnapshot snapshot;
            // Each list has its own try block, so a failure in one still delivers the other. The
            // local vector is moved into the snapshot only when complete; an error halfway leaves
            // the list absent rather than partly filled.
            try {
                std::vector<Profile> profiles;
                for (const ProfileModel& model : fetchProfileModels(std::nullopt, true)) {
                    profiles.push_back(model.toProfile());
                }
                snapshot.profiles = std::move(profiles);
            } catch (const std::exception& error) {
                snapshot.profilesError = QString::fromUtf8(error.what());
            }
            try {
                std::vector<Menu> menus;
                for (const MenuModel& model : fetchMenuModels(std::nullopt, true)) {
                    menus.push_back(model.toMenu());
                }
                snapshot.menus = std::move(menus);
            } catch (const std::exception& error) {
                snapshot.menusError = QString::fromUtf8(error.what());
            }
            return snapshot;
        });
    }));
    co_return co_await reading;
}

// Profiles and menus share one save, so a menu that cannot be written also takes back the profiles
// written before it.
QCoro::Task<> MenuStore::addProfilesAndMenus(std::vector<Profile> profiles, std::vector<Menu> menus) {
    auto done = m_executor.call([this, profiles = std::move(profiles), menus = std::move(menus)] {
        transaction([&](DatabaseContext&) {
            for (const Profile& profile : profiles) {
                write(profileTable, fetchProfileModel(profile.id()), ProfileModel::make(profile).row());
            }
            for (const Menu& menu : menus) {
                write(menuTable, fetchMenuModel(menu.id()), MenuModel::make(menu).row());
            }
        });
    });
    co_await done;
}

QCoro::Task<> MenuStore::addMenu(Menu menu) {
    std::vector<Menu> one;
    one.push_back(std::move(menu));
    auto done = addMenus(std::move(one));
    co_await done;
}

QCoro::Task<> MenuStore::updateMenu(Menu menu) {
    auto done = addMenu(std::move(menu));
    co_await done;
}

// Each menu's current record is fetched right before its write, so that write can keep blobs the
// new row would replace.
QCoro::Task<> MenuStore::addMenus(std::vector<Menu> menus) {
    auto done = m_executor.run([this, menus = std::move(menus)] {
        transaction([&](DatabaseContext&) {
            for (const Menu& menu : menus) {
                write(menuTable, fetchMenuModel(menu.id()), MenuModel::make(menu).row());
            }
        });
    });
    co_await done;
}

QCoro::Task<std::vector<Menu>> MenuStore::allMenus() {
    auto menus = m_executor.run([this] {
        std::vector<Menu> out;
        for (const MenuModel& model : fetchMenuModels(std::nullopt, true)) {
            out.push_back(model.toMenu());
        }
        return out;
    });
    co_return co_await menus;
}

QCoro::Task<std::optional<Menu>> MenuStore::menu(QUuid id) {
    auto found = m_executor.run([this, id]() -> std::optional<Menu> {
        const auto models = fetchMenuModels(byID(id), false, 1);
        return models.empty() ? std::nullopt : std::optional(models.front().toMenu());
    });
    co_return co_await found;
}

// Ownership is decided by the menu's own profileID, not by the menuIDs list of the profile. An
// unknown profile gives an empty list, not an error.
QCoro::Task<std::vector<Menu>> MenuStore::menusFor(QUuid profileID) {
    auto menus = m_executor.run([this, profileID] {
        std::vector<Menu> out;
        for (const MenuModel& model :
             fetchMenuModels(std::pair{QStringLiteral("profileID"), QVariant(uuidText(profileID))}, true)) {
            out.push_back(model.toMenu());
        }
        return out;
    });
    co_return co_await menus;
}

QCoro::Task<> MenuStore::removeMenu(QUuid id) {
    auto done = m_executor.run([this, id] {
        // Checked before the transaction opens, so removing an unknown menu costs one lookup and
        // leaves other menus and profiles untouched.
        if (fetchMenuModels(byID(id), false, 1).empty()) {
            return;
        }
        transaction([&](DatabaseContext& context) {
            // Items of other menus that open it go; other items stay in their order.
            for (MenuModel& model : fetchMenuModels(std::nullopt, false)) {
                // The menu being removed is not edited first, since its row goes at the end of
                // this transaction.
                if (model.id() == id) {
                    continue;
                }
                Menu menu = model.toMenu();
                // Copied before update overwrites the model. If a menu has readable items but
                // undecodable triggers, dropping an item rewrites both blobs, and only this copy
                // still has the old trigger bytes for write to keep.
                const std::optional<MenuModel> stored = model;
                if (MenuRemoval::dropItemsOpening(menu, id)) {
                    model.update(menu);
                    write(menuTable, stored, model.row());
                }
            }
            // Profiles forget it; a profile that opened it by default opens its first remaining menu.
            for (ProfileModel& model : fetchProfileModels(std::nullopt, false)) {
                Profile profile = model.toProfile();
                const std::optional<ProfileModel> stored = model;
                // Profiles that did not change are not rewritten, so their stored bytes stay as
                // they are.
                if (MenuRemoval::forgetMenu(profile, id)) {
                    model.update(profile);
                    write(profileTable, stored, model.row());
                }
            }
            // Saved together with the edits above, so no saved state has the menu gone while those
            // edits are missing.
            context.remove(menuTable, uuidText(id));
        });
    });
    co_await done;
}

} // namespace tessarune
