#include "Utilities/Logging/AppLog.hpp"
#include "Data/Stores/BoardStoring.hpp"
#include "Data/Stores/MenuMigration.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/WriteFailure.hpp"
#include "Utilities/Localization.hpp"

#include <QPointer>

namespace tessarune {

QCoro::Task<bool> MenusController::migrateIfNeeded(BoardStoring& boards, std::vector<Trigger> globalTriggers) {
    if (!ready("migrateIfNeeded")) {
        co_return false;
    }
    QPointer<MenusController> self(this);
    auto entering = m_section.enter();
    const SerialSection::Turn turn = co_await entering;
    if (!self) {
        co_return false;
    }
    const QString key = SeedKey::bootstrap();
    bool succeeded = false;
    if (!hasSeeded(key)) {
        auto readingProfiles = readProfilesForSeeding(QStringLiteral("Migrating the boards"));
        const std::optional<std::vector<Profile>> profiles = co_await readingProfiles;
        if (!self) {
            co_return false;
        }
        if (profiles && !profiles->empty()) {
            markSeeded(key); // the menus store is in use: there is nothing to migrate into
        } else if (profiles) {
            std::optional<std::vector<Board>> found;
            try {
                auto readingBoards = boards.allBoards();
                found = co_await readingBoards;
            } catch (const std::exception& error) {
                // Unknown is not empty: the next launch tries again.
                AppLog::app().error(
                    QStringLiteral("Migrating the boards skipped: the boards cannot be read: %1").arg(errorDescription(error)));
            }
            if (!self) {
                co_return false;
            }
            if (found && found->empty()) {
                markSeeded(key);
            } else if (found) {
                MigrationResult result = MenuMigration::migrate(*found, globalTriggers);
                auto writing = writeProfilesWithMenus(std::move(result.profiles), std::move(result.menus),
                                                      L("移行 Profile"), key);
                succeeded = co_await writing;
                if (!self) {
                    co_return succeeded;
                }
            }
        }
    }
    auto readingBack = readBackAfterSeeding(succeeded);
    co_return co_await readingBack;
}

} // namespace tessarune
