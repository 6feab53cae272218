#pragma once

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSvgRenderer;

namespace tessarune {

// The icon vocabulary: every symbol name the program stores or shows, each mapped to one glyph
// built into the program (a Phosphor icon, or one of our own where none fits). The table is read
// once from the program's resources; glyph files are parsed once, on first use. Main thread only.
class SymbolGlyphs {
public:
    static constexpr QStringView tableResource = u":/tessarune/symbols.tsv";

    static const SymbolGlyphs& shared();

    // Reads a table in the resource's format: "name<TAB>glyph" lines, "#" comments. A Phosphor
    // glyph takes the fill weight when the name has a "fill" component; "@glyph" is one of ours.
    static SymbolGlyphs parse(const QString& table);

    // Symbol names in table order.
    const QStringList& names() const { return m_names; }
    // A name of the table, or a Phosphor glyph's dotted name (see derivedPath).
    bool contains(const QString& name) const { return m_paths.contains(name) || derivedPath(name).has_value(); }
    // The glyph's SVG resource; absent for a name that neither the table nor the glyphs hold.
    std::optional<QString> resourcePath(const QString& name) const;
    // The parsed glyph (shared, owned by the table); null for an unknown name or an unreadable file.
    // Parses on first use.
    QSvgRenderer* renderer(const QString& name) const;
    // The glyph if it is parsed already; never parses, so a painter that must keep its frame short
    // draws a placeholder instead and repaints once `prepare` is done.
    QSvgRenderer* parsedRenderer(const QString& name) const;
    bool isParsed(const QString& name) const;
    // Parses the named glyphs on a worker thread; the returned future finishes on the main thread once
    // they are available through `renderer`/`parsedRenderer` (glyphs an earlier call is still parsing
    // arrive with that call's future). The table must outlive the parse, as the shared one does.
    QFuture<void> prepare(const QStringList& names) const;

    // The resource of a name outside the table: "arrow.circle.down" is the regular Phosphor glyph
    // "arrow-circle-down", "arrow.circle.down.fill" its fill weight; absent when there is no such glyph.
    static std::optional<QString> derivedPath(const QString& name);
    // The resource path a table entry stands for.
    static QString pathFor(const QString& name, const QString& glyph);

    SymbolGlyphs();
    ~SymbolGlyphs();
    SymbolGlyphs(SymbolGlyphs&&) noexcept;
    SymbolGlyphs& operator=(SymbolGlyphs&&) noexcept;

private:
    QStringList m_names;
    QHash<QString, QString> m_paths;
    mutable QHash<QString, std::shared_ptr<QSvgRenderer>> m_renderers; // by resource path
    mutable QHash<QString, std::optional<QString>> m_derivedPaths;    // names outside the table
    mutable QSet<QString> m_preparing;                                // resource paths on a worker
};

} // namespace tessarune
