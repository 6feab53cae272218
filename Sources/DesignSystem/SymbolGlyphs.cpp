#include "DesignSystem/SymbolGlyphs.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QFile>
#include <QSvgRenderer>

namespace tessarune {

SymbolGlyphs::SymbolGlyphs() = default;
SymbolGlyphs::~SymbolGlyphs() = default;
SymbolGlyphs::SymbolGlyphs(SymbolGlyphs&&) noexcept = default;
SymbolGlyphs& SymbolGlyphs::operator=(SymbolGlyphs&&) noexcept = default;

const SymbolGlyphs& SymbolGlyphs::shared() {
    static const SymbolGlyphs table = [] {
        QFile file(tableResource.toString());
        if (!file.open(QIODevice::ReadOnly)) {
            AppLog::ui().error(QStringLiteral("The symbol table is missing from the program's resources"));
            return SymbolGlyphs();
        }
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return table;
}

QString SymbolGlyphs::pathFor(const QString& name, const QString& glyph) {
    if (glyph.startsWith(QLatin1Char('@'))) {
        return QStringLiteral(":/tessarune/glyphs/own/") + glyph.mid(1) + QStringLiteral(".svg");
    }
    const bool fill = name.split(QLatin1Char('.')).contains(QStringLiteral("fill"));
    return QStringLiteral(":/tessarune/glyphs/phosphor/") + (fill ? QStringLiteral("fill/") : QStringLiteral("regular/")) +
           glyph + QStringLiteral(".svg");
}

SymbolGlyphs SymbolGlyphs::parse(const QString& table) {
    SymbolGlyphs result;
    const QStringList lines = table.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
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
    return derivedPath(name);
}

std::optional<QString> SymbolGlyphs::derivedPath(const QString& name) {
    // Names outside the table are the Phosphor glyph's own name, dotted ("arrow.circle.down",
    // "arrow.circle.down.fill"); only names made of the characters such a name has qualify.
    static constexpr QStringView fillSuffix = u".fill";
    if (name.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : name) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.')) {
            return std::nullopt;
        }
    }
    const bool fill = name.endsWith(fillSuffix);
    QString glyph = fill ? name.chopped(fillSuffix.size()) : name;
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
            renderer.reset();
        }
        found = m_renderers.insert(*path, renderer);
    }
    return found->get();
}

} // namespace tessarune
