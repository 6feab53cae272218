#pragma once

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Stores/DamagedBlobArchive.hpp"
#include "Data/Stores/MenuStoring.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <memory>
#include <optional>

namespace tessarune {

class DatabaseContext;
class MenuModel;
class ProfileModel;

// Profiles and menus in menus.store. Operations run one at a time on the store's own thread, which
// alone opens and uses the store's connection. Every write is one transaction ended by one save; when
// any step fails, the whole write is rolled back and nothing of it is saved later. Errors (DatabaseError)
// reach the caller unchanged; nothing is logged but a record that has no readable id, which reads as
// no record, and a blob that does not read when a write replaces it: its bytes are kept first in the
// DamagedBlobArchive.
class MenuStore : public MenuStoring {
public:
    static constexpr const char* schemaVersion = "1.0.0";

    // The two record types of menus.store.
    static DatabaseSchema schema();

    explicit MenuStore(std::shared_ptr<const DatabaseContainer> container);
    ~MenuStore() override;
    MenuStore(const MenuStore&) = delete;
    MenuStore& operator=(const MenuStore&) = delete;

    // A store whose data live in memory only.
    static std::shared_ptr<MenuStore> inMemory();

    // Starts the store's thread and opens its connection now, beside the caller's own work, so that
    // the first operation finds both ready. A failure to open is reported by that operation.
    void prepare();

    const std::shared_ptr<const DatabaseContainer>& modelContainer() const { return m_container; }

    void setWriteBusyWait(std::chrono::milliseconds wait) override { m_container->setWriteBusyWait(wait); }
    void setWaitDeadline(QDeadlineTimer deadline) override { m_container->setWaitDeadline(deadline); }

    QCoro::Task<> addProfile(Profile profile) override;
    QCoro::Task<> updateProfile(Profile profile) override;
    QCoro::Task<> addProfiles(std::vector<Profile> profiles) override;
    QCoro::Task<std::vector<Profile>> allProfiles() override;
    QCoro::Task<std::optional<Profile>> profile(QUuid id) override;
    QCoro::Task<std::optional<Profile>> profileForBundleID(std::optional<QString> bundleID) override;
    QCoro::Task<> removeProfile(QUuid id) override;

    QCoro::Task<MenuSnapshot> snapshot() override;
    QCoro::Task<> addProfilesAndMenus(std::vector<Profile> profiles, std::vector<Menu> menus) override;

    QCoro::Task<> addMenu(Menu menu) override;
    QCoro::Task<> updateMenu(Menu menu) override;
    QCoro::Task<> addMenus(std::vector<Menu> menus) override;
    QCoro::Task<std::vector<Menu>> allMenus() override;
    QCoro::Task<std::optional<Menu>> menu(QUuid id) override;
    QCoro::Task<std::vector<Menu>> menusFor(QUuid profileID) override;
    QCoro::Task<> removeMenu(QUuid id) override;

private:
    // All only inside executor jobs.
    DatabaseContext& context();
    template <class Change>
    void transaction(Change&& change);
    std::vector<ProfileModel> fetchProfileModels(const std::optional<std::pair<QString, QVariant>>& condition,
                                                 bool sortedByName, std::optional<int> limit = std::nullopt);
    std::vector<MenuModel> fetchMenuModels(const std::optional<std::pair<QString, QVariant>>& condition,
                                           bool sortedByName, std::optional<int> limit = std::nullopt);

    std::optional<ProfileModel> fetchProfileModel(const QUuid& id);
    std::optional<MenuModel> fetchMenuModel(const QUuid& id);
    // Writes a record's row, keeping first what the row replaces of blobs that do not read.
    template <class Model>
    void write(const QString& table, const std::optional<Model>& stored, const QVariantMap& row);

    const std::shared_ptr<const DatabaseContainer> m_container;
    const DamagedBlobArchive m_archive;
    std::unique_ptr<DatabaseContext> m_context; // made, used and dropped on the executor's thread
    SerialExecutor m_executor;                  // last: stops before the context goes
};

} // namespace tessarune
