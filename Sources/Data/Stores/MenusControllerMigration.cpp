#include "Utilities/Logging/AppLog.hpp"
#include "Data/Stores/BoardStoring.hpp"
#include "Data/Stores/MenuMigration.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/WriteFailure.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <QPointer>

namespace tessarune {

namespace {

struct BoardsReading {
    std::optional<std::vector<Board>> boards;
    QString failure;
};

// Touches nothing but the boards store: it may end after the step that started it.
QCoro::Task<BoardsReading> readBoardsForMigration(BoardStoring& boards) {
    BoardsReading read;
    try {
        auto reading = boards.allBoards();
        read.boards = co_await reading;
    } catch (const std::exception& error) {
        read.failure = errorDescription(error);
    }
    co_return read;
}

} // namespace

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
        // Both stores are asked at once, each on its own thread; the boards matter only when the
        // menus store turns out empty.
        auto readingBoards = readBoardsForMigration(boards);
        auto readingProfiles = readProfilesForSeeding(QStringLiteral("Migrating the boards"));
        const std::optional<std::vector<Profile>> profiles = co_await readingProfiles;
        if (!self || !profiles || !profiles->empty()) {
            // Its answer is not wanted: the read ends on its own.
            startDetached(nullptr, std::move(readingBoards), QStringLiteral("Reading the boards for the migration"));
        }
        if (!self) {
            co_return false;
        }
        if (profiles && !profiles->empty()) {
            markSeeded(key); // the menus store is in use: there is nothing to migrate into
        } else if (profiles) {
            const BoardsReading found = co_await readingBoards;
            if (!self) {
                co_return false;
            }
            if (!found.boards) {
                // Unknown is not empty: the next launch tries again.
                AppLog::app().error(
                    QStringLiteral("Migrating the boards skipped: the boards cannot be read: %1").arg(found.failure));
            } else if (found.boards->empty()) {
                markSeeded(key);
            } else {
                MigrationResult result = MenuMigration::migrate(*found.boards, globalTriggers);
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
