/*
 * Resolves symbol names to SVG resources and keeps one parsed renderer for each resource path. A
 * name is looked up in the table read by parse, then tried as a dotted glyph name by derivedPath.
 * The renderer cache is filled either at once by renderer or ahead of time by prepare, which
 * parses on a pool thread and publishes through the main thread's event loop; parsedRenderer and
 * isParsed only read it. The maps have no lock, so everything that touches them, const methods
 * included, must stay on the main thread.
 */
#include "DesignSystem/SymbolGlyphs.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QSvgRenderer>
#include <QThread>
#include <QThreadPool>

#include <vector>

namespace tessarune {

SymbolGlyphs::SymbolGlyphs() = default;
SymbolGlyphs::~SymbolGlyphs() = default;
// Jobs started by prepare hold the table's address, which a move does not carry along, so a table
// must not be moved while one is running.
SymbolGlyphs::SymbolGlyphs(SymbolGlyphs&&) noexcept = default;
SymbolGlyphs& SymbolGlyphs::operator=(SymbolGlyphs&&) noexcept = default;

const SymbolGlyphs& SymbolGlyphs::shared() {
    static const SymbolGlyphs table = [] {
        QFile file(tableResource.toString());
        if (!file.open(QIODevice::ReadOnly)) {
            AppLog::ui().error(QStringLiteral("The symbol table is missing from the program's resources"));
            // The empty table is kept for the rest of the run; names can then still resolve
            // through derivedPath.
            return SymbolGlyphs();
        }
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return table;
}

// Builds the path from text alone and does not check that the file exists; a wrong entry shows up
// only when its glyph is parsed.
QString SymbolGlyphs::pathFor(const QString& name, const QString& glyph) {
    if (glyph.startsWith(QLatin1Char('@'))) {
        return QStringLiteral(":/tessarune/glyphs/own/") + glyph.mid(1) + QStringLiteral(".svg");
    }
    // The component may stand anywhere but must match whole: "folder.fill.badge" takes the fill
    // weight, "filled" does not.
    const bool fill = name.split(QLatin1Char('.')).contains(QStringLiteral("fill"));
    return QStringLiteral(":/tessarune/glyphs/phosphor/") + (fill ? QStringLiteral("fill/") : QStringLiteral("regular/")) +
           glyph + QStringLiteral(".svg");
}

SymbolGlyphs SymbolGlyphs::parse(const QString& table) {
    SymbolGlyphs result;
    const QStringList lines = table.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        // Trimming also removes the carriage return of a CRLF line, and a trailing tab, so a name
        // without a glyph ends up as one field and is skipped below.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        // For a duplicate name the first entry wins. Both containers are filled only after this
        // check, so they hold the same names.
        if (fields.size() != 2 || fields[0].isEmpty() || fields[1].isEmpty() || result.m_paths.contains(fields[0])) {
            AppLog::ui().warning(QStringLiteral("Symbol table line skipped: %1").arg(line));
            continue;
        }
        result.m_names.append(fields[0]);
        result.m_paths.insert(fields[0], pathFor(fields[0], fields[1]));
    }
    return result;
}

std::optional<QString> SymbolGlyphs::resourcePath(const QString& name) const {
    const auto found = m_paths.constFind(name);
    if (found != m_paths.cend()) {
        return *found;
    }
    // A derived name costs a look-up in the resources: remembered, so a grid's names cost hash look-ups.
    auto derived = m_derivedPaths.constFind(name);
    if (derived == m_derivedPaths.cend()) {
        // An absent result is stored too, so an unknown name searches the resources only once.
        derived = m_derivedPaths.insert(name, derivedPath(name));
    }
    return *derived;
}

std::optional<QString> SymbolGlyphs::derivedPath(const QString& name) {
    // Names outside the table are the Phosphor glyph's own name, dotted ("arrow.circle.down",
    // "arrow.circle.down.fill"); only names made of the characters such a name has qualify.
    static constexpr QStringView fillSuffix = u".fill";
    if (name.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : name) {
        // Slashes and hyphens are refused, so a name cannot lead out of the glyph folder, and a
        // glyph has just its dotted spelling.
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.')) {
            return std::nullopt;
        }
    }
    // Only a final ".fill" selects the weight here, whereas pathFor accepts the component in any
    // position.
    const bool fill = name.endsWith(fillSuffix);
    QString glyph = fill ? name.chopped(fillSuffix.size()) : name;
    // ".fill" alone leaves an empty glyph and is refused, while "fill" has no suffix and is looked
    // up as a regular glyph.
    if (glyph.isEmpty() || glyph.startsWith(u'.') || glyph.endsWith(u'.') || glyph.contains(QStringLiteral(".."))) {
        return std::nullopt;
    }
    glyph.replace(u'.', u'-');
    QString path = QStringLiteral(":/tessarune/glyphs/phosphor/") + (fill ? QStringLiteral("fill/") : QStringLiteral("regular/")) +
                   glyph + QStringLiteral(".svg");
    if (!QFile::exists(path)) {
        return std::nullopt;
    }
    return path;
}

QSvgRenderer* SymbolGlyphs::parsedRenderer(const QString& name) const {
    const auto path = resourcePath(name);
    if (!path) {
        return nullptr;
    }
    const auto found = m_renderers.constFind(*path);
    // Null can mean an unknown name, a glyph not parsed yet or one that could not be read;
    // isParsed tells the last two apart.
    return found != m_renderers.cend() ? found->get() : nullptr;
}

bool SymbolGlyphs::isParsed(const QString& name) const {
    const auto path = resourcePath(name);
    // True for an unreadable glyph as well, because its null entry stays in the cache and there is
    // nothing left to wait for.
    return path && m_renderers.contains(*path);
}

QFuture<void> SymbolGlyphs::prepare(const QStringList& names) const {
    QStringList paths;
    QSet<QString> seen;
    for (const QString& name : names) {
        const auto path = resourcePath(name);
        // Several names can share one glyph, so duplicates are found by path and not by name.
        if (!path || m_renderers.contains(*path) || m_preparing.contains(*path) || seen.contains(*path)) {
            continue;
        }
        seen.insert(*path);
        paths.append(*path);
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    if (paths.isEmpty()) {
        done->finish();
        return future;
    }
    // Marked before the job starts, so that another call made meanwhile does not parse the same
    // paths again.
    m_preparing.unite(seen);
    // Parsing a glyph is the slow part of its first draw. The renderers are made on a worker in small
    // batches, handed to the main thread and published there batch by batch (the future's progress
    // moves with each); the table itself is only ever touched on the main thread.
    constexpr qsizetype batchSize = 48;
    // Rounds up: 100 paths give (100 + 47) / 48 = 3 batches, of 48, 48 and 4.
    const int batches = int((paths.size() + batchSize - 1) / batchSize);
    done->setProgressRange(0, batches);
    // Each batch's closure shares this counter; it needs no atomic because it is changed only on
    // the main thread.
    auto published = std::make_shared<int>(0);
    QThread* mainThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread();
    // One low-priority job a preparation: parsing every glyph takes a second or two of processor
    // time, which must not come out of the main thread's frames.
    QThreadPool::globalInstance()->start([this, paths, done, published, batches, mainThread] {
        QThread* worker = QThread::currentThread();
        const QThread::Priority priority = worker->priority();
        worker->setPriority(QThread::LowPriority);
        for (qsizetype first = 0; first < paths.size() && !QCoreApplication::closingDown(); first += batchSize) {
            const QStringList batch = paths.mid(first, batchSize);
            std::vector<std::shared_ptr<QSvgRenderer>> parsed;
            parsed.reserve(size_t(batch.size()));
            for (const QString& path : batch) {
                auto renderer = std::make_shared<QSvgRenderer>(path);
                // A QObject can only be pushed to another thread from the one it lives on, so the
                // worker must do this before handing it over.
                renderer->moveToThread(mainThread);
                parsed.push_back(std::move(renderer));
            }
            auto publish = [this, batch, parsed, done, published, batches] {
                for (qsizetype i = 0; i < batch.size(); ++i) {
                    m_preparing.remove(batch[i]);
                    // Replacing the entry could destroy a renderer whose raw pointer was already
                    // handed out.
                    if (m_renderers.contains(batch[i])) {
                        continue; // drawn meanwhile, parsed then
                    }
                    std::shared_ptr<QSvgRenderer> renderer = parsed[size_t(i)];
                    if (!renderer->isValid()) {
                        AppLog::ui().error(QStringLiteral("Glyph %1 cannot be read").arg(batch[i]));
                        renderer.reset();
                    }
                    m_renderers.insert(batch[i], std::move(renderer));
                }
                done->setProgressValue(++*published);
                // Unreadable glyphs count as published too, so they do not keep the future from
                // finishing.
                if (*published == batches) {
                    done->finish();
                }
            };
            if (QCoreApplication::instance()) {
                // Runs once the main thread returns to its event loop; blocking that thread on the
                // future would hold up the very calls that finish it.
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(publish), Qt::QueuedConnection);
            }
        }
        worker->setPriority(priority);
    });
    return future;
}

QSvgRenderer* SymbolGlyphs::renderer(const QString& name) const {
    const auto path = resourcePath(name);
    if (!path) {
        return nullptr;
    }
    auto found = m_renderers.find(*path);
    if (found == m_renderers.end()) {
        auto renderer = std::make_shared<QSvgRenderer>(*path);
        if (!renderer->isValid()) {
            AppLog::ui().error(QStringLiteral("Glyph %1 of symbol %2 cannot be read").arg(*path, name));
            // The null is cached below, so a broken file is logged and parsed once instead of at
            // every draw.
            renderer.reset();
        }
        found = m_renderers.insert(*path, renderer);
    }
    // The table keeps ownership: callers must not delete the renderer or use it after the table is
    // gone.
    return found->get();
}

} // namespace tessarune
