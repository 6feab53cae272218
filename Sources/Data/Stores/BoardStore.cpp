#include "Data/Stores/BoardStore.hpp"

#include "Data/Database/BoardModel.hpp"
#include "Data/Database/DatabaseContext.hpp"
#include "Utilities/UuidText.hpp"
#include "Utilities/JsonReader.hpp"

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace tessarune {

namespace {

const QString table = QString::fromLatin1(BoardModel::entityName);

std::vector<Board> boardsOf(const std::vector<DatabaseRow>& rows) {
    std::vector<Board> boards;
    boards.reserve(rows.size());
    for (const auto& row : rows) {
        boards.push_back(BoardModel::fromRow(row).toBoard());
    }
    return boards;
}

} // namespace

// Futures are made before they are awaited, never inside the co_await expression: g++ 12 destroys the
// temporaries of such an expression (here the job and its captured board) twice.

BoardStore::BoardStore(std::shared_ptr<const DatabaseContainer> container)
    : m_container(std::move(container))
    , m_archive(m_container->configuration())
    , m_executor(QStringLiteral("BoardStore"), DatabaseContext::executorOptions(*m_container, m_context)) {}

BoardStore::~BoardStore() {
    // The connection belongs to the executor's thread and is closed there.
    m_executor.run([this] { m_context.reset(); }).waitForFinished();
}

std::shared_ptr<BoardStore> BoardStore::inMemory() {
    return std::make_shared<BoardStore>(DatabaseContainer::open(BoardModel::schema(), DatabaseConfiguration::inMemory()));
}

DatabaseContext& BoardStore::context() {
    if (!m_context) {
        m_context = std::make_unique<DatabaseContext>(m_container);
    }
    return *m_context;
}

namespace {

DatabaseFetchRequest byID(const QUuid& id) {
    return DatabaseFetchRequest{table, DatabaseCondition{QStringLiteral("id"), uuidText(id)}, {}, 1};
}

} // namespace

bool BoardStore::hasRecord(const QUuid& id) {
    return !context().fetch(byID(id)).empty();
}

std::optional<BoardModel> BoardStore::fetchModel(const QUuid& id) {
    const auto rows = context().fetch(byID(id));
    if (rows.empty()) {
        return std::nullopt;
    }
    return BoardModel::fromRow(rows.front());
}

QCoro::Task<> BoardStore::addBoard(Board board) {
    auto done = m_executor.run([this, board = std::move(board)] {
        // Insert-or-update by the unique id does what fetching the record and updating it would.
        const DatabaseRow row = BoardModel::make(board).row();
        std::optional<BoardModel> stored;
        try {
            stored = fetchModel(board.id());
        } catch (const DecodeError&) {
            // Not a board record at all: there are no blobs of one to keep.
        }
        if (stored) {
            m_archive.keepReplaced(table, stored->id(), stored->undecodableBlobs(), row);
        }
        context().insertOrUpdate(table, row);
        context().save();
    });
    co_await done;
}

QCoro::Task<> BoardStore::updateBoard(Board board) {
    auto done = addBoard(std::move(board));
    co_await done;
}

QCoro::Task<> BoardStore::removeBoard(QUuid id) {
    auto done = m_executor.run([this, id] {
        // A record that does not read as a board can still be removed.
        if (!hasRecord(id)) {
            return;
        }
        context().remove(table, uuidText(id));
        context().save();
    });
    co_await done;
}

QCoro::Task<std::vector<Board>> BoardStore::allBoards() {
    auto boards = m_executor.run([this] {
        const DatabaseSortOrder byName{QStringLiteral("name"), true, DatabaseSortOrder::Comparison::localizedStandard};
        return boardsOf(context().fetch(DatabaseFetchRequest{table, std::nullopt, {byName}, std::nullopt}));
    });
    co_return co_await boards;
}

QCoro::Task<std::optional<Board>> BoardStore::board(QUuid id) {
    auto found = m_executor.run([this, id]() -> std::optional<Board> {
        const auto model = fetchModel(id);
        return model ? std::optional<Board>(model->toBoard()) : std::nullopt;
    });
    co_return co_await found;
}

QCoro::Task<std::optional<Board>> BoardStore::boardForBundleID(std::optional<QString> bundleID) {
    auto found = m_executor.run([this, bundleID = std::move(bundleID)]() -> std::optional<Board> {
        const QVariant value = bundleID ? QVariant(*bundleID) : QVariant();
        std::vector<Board> boards =
            boardsOf(context().fetch(DatabaseFetchRequest{table, DatabaseCondition{QStringLiteral("appBundleID"), value}, {}, {}}));
        if (boards.empty()) {
            return std::nullopt;
        }
        // The smallest id text wins, as with the resolver.
        return *std::min_element(boards.begin(), boards.end(), [](const Board& a, const Board& b) {
            return uuidText(a.id()) < uuidText(b.id());
        });
    });
    co_return co_await found;
}

} // namespace tessarune
