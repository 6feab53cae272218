#!/usr/bin/env bash
# Checks every #include under Sources/ against the layer table in ARCHITECTURE.md: a file may include
# its own folder and the folders its folder's row names, nothing else of the project and no Qt Widgets
# header (either spelling: <QLabel> or <qlabel.h>) unless the row names `QtWidgets`. A folder holding
# sources (any file that is not a known resource) must have a row, the rows may not form a loop, and
# an include must name its header (an include through a macro cannot be checked).
# The views also take their text sizes and paddings from the design system: a file under
# Sources/Features that calls Typography::font or setContentsMargins with a number fails.
# Usage: check-layers.sh [tree]   (the tree defaults to this repository)
set -euo pipefail
tree=${1:-"$(dirname "${BASH_SOURCE[0]}")/.."}
cd "$tree"

[[ -f ARCHITECTURE.md && -d Sources ]] || { echo "layer check: no ARCHITECTURE.md or Sources/ in $PWD" >&2; exit 2; }

# Literal text sizes and paddings in the views, one report each.
style_failures=0
while IFS= read -r hit; do
    [[ -n $hit ]] || continue
    where=${hit%%:[![:digit:]]*}
    if [[ $hit == *Typography::font* ]]; then
        echo "style check: $where: a literal text size; name it in TextSize (DesignSystem/Typography.hpp)" >&2
    else
        echo "style check: $where: a literal padding; name it in Insets (DesignSystem/Spacing.hpp)" >&2
    fi
    style_failures=$((style_failures + 1))
done < <(grep -rnE 'Typography::font\([[:space:]]*[-.0-9]|setContentsMargins\([[:space:]]*[-.0-9]' Sources/Features || true)

# The Qt Widgets header names (QWidget, QLabel, ...), so that <QLabel> counts as a widget include.
qt_headers=""
if command -v qmake6 >/dev/null 2>&1; then
    qt_headers=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)
fi
if [[ -z $qt_headers || ! -d $qt_headers/QtWidgets ]]; then
    qt_headers=$(find /usr/include -maxdepth 3 -type d -path '*/qt6/QtWidgets' -printf '%h\n' -quit 2>/dev/null || true)
fi
if [[ -z $qt_headers || ! -d $qt_headers/QtWidgets ]]; then
    echo "layer check: cannot find the Qt Widgets headers (is qt6-base-dev installed?)" >&2
    exit 2
fi
widget_headers=$(find "$qt_headers/QtWidgets" -maxdepth 1 -type f \( \( -name 'Q*' ! -name '*.h' \) -o -name 'q*.h' \) \
    -printf '%f\n')

# The table: the rows between "## Layer table" and the next heading that start with a backticked folder.
table=$(awk '
    /^## / { inside = ($0 ~ /^## Layer table/); next }
    inside && /^\| *`/ { print }
' ARCHITECTURE.md)
[[ -n $table ]] || { echo "layer check: ARCHITECTURE.md has no layer table" >&2; exit 2; }

# Folders (relative to Sources/) that hold sources: every file but the resources below counts, so that
# a source of an unusual extension (.ipp, .cc) cannot slip past the table.
source_folders=$(find Sources -type f ! \( -name '*.svg' -o -name '*.png' -o -name '*.tsv' -o -name '*.qrc' \
    -o -name '*.cmake' -o -name '*.desktop.in' -o -name '*.md' \) -printf '%h\n' | sed 's#^Sources/\{0,1\}##' | sort -u)
top_folders=$(find Sources -mindepth 1 -maxdepth 1 -type d -printf '%f\n')

# Every include line of every file under Sources/, as "path:line:text", on the checker's input.
{ grep -rnE '^[[:space:]]*#[[:space:]]*include' Sources || true; } |
awk -v table="$table" -v widgets="$widget_headers" -v sourceFolders="$source_folders" \
    -v topFolders="$top_folders" '
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
function dirname(p) { return (p ~ /\//) ? substr(p, 1, match(p, /\/[^\/]*$/) - 1) : "" }
function fail(message) { print "layer check: " message > "/dev/stderr"; failures++ }
BEGIN {
    failures = 0
    n = split(table, rows, "\n")
    for (i = 1; i <= n; i++) {
        cells = split(rows[i], cell, "|")
        folder = trim(cell[2]); gsub(/`/, "", folder)
        if (folder in known) { fail("ARCHITECTURE.md lists " folder " twice") }
        known[folder] = 1
        allowedText = cell[cells - 1]
        while (match(allowedText, /`[^`]+`/)) {
            allowed[folder, substr(allowedText, RSTART + 1, RLENGTH - 2)] = 1
            allowedText = substr(allowedText, RSTART + RLENGTH)
        }
    }
    split(widgets, list, "\n"); for (i in list) if (list[i] != "") widget[list[i]] = 1
    split(topFolders, list, "\n"); for (i in list) if (list[i] != "") top[list[i]] = 1
    split(sourceFolders, list, "\n")
    for (i in list) {
        if (list[i] != "") present[list[i]] = 1
        if (list[i] != "" && !(list[i] in known)) fail("Sources/" list[i] " holds sources but has no row in ARCHITECTURE.md")
    }
    for (folder in known) if (!(folder in present)) fail("ARCHITECTURE.md lists " folder ", which holds no sources")
    for (folder in known) if (!(folder in state)) visit(folder)
}
# Depth-first walk of the table; a row met again while it is still on the path closes a loop.
function visit(node,   other, i, path) {
    state[node] = 1
    onPath[++depth] = node
    for (other in known) {
        if (other == node || !((node, other) in allowed)) continue
        if ((other in state) && state[other] == 1) {
            path = other
            for (i = 1; i <= depth; i++) if (onPath[i] == other) break
            for (i = i + 1; i <= depth; i++) path = path " -> " onPath[i]
            fail("ARCHITECTURE.md has a loop: " path " -> " other)
        } else if (!(other in state)) {
            visit(other)
        }
    }
    depth--
    state[node] = 2
}
{
    match($0, /:[0-9]+:/)
    file = substr($0, 1, RSTART - 1)
    where = substr($0, 1, RSTART + RLENGTH - 2)
    text = substr($0, RSTART + RLENGTH)
    if (!match(text, /^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/)) { fail(where ": include through a macro, which the check cannot read"); next }
    if (!match(text, /["<][^">]+[">]/)) next
    target = substr(text, RSTART + 1, RLENGTH - 2)
    folder = dirname(substr(file, length("Sources/") + 1))

    if (target ~ /(^|\/)\.\.?\//) { fail(where ": include by a path from Sources/, not a relative one: " target); next }
    first = target; sub(/\/.*/, "", first)
    if (target ~ /\// && (first in top)) {
        wanted = dirname(target)
    } else if (first == "QtWidgets" || (target in widget)) {
        wanted = "QtWidgets"
    } else {
        next # the standard library, a third-party or non-widget Qt header, or a generated one
    }
    if (wanted == folder || (folder, wanted) in allowed) next
    if (!(folder in known)) next # reported above
    fail(where ": " folder " may not include " wanted " (" target ")")
}
END {
    if (failures > 0) { print "layer check: " failures " problem(s)" > "/dev/stderr"; exit 1 }
    print "layer check: every include follows ARCHITECTURE.md"
}'
if ((style_failures > 0)); then
    echo "style check: ${style_failures} literal size(s) or padding(s) in Sources/Features" >&2
    exit 1
fi
