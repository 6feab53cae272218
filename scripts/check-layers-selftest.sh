#!/usr/bin/env bash
# Proves that the layer check can fail: it must pass on this tree, and in a copy of it must name a
# planted include of each folder each row does not allow (and of a widget header, in either spelling,
# where the row allows none), a folder missing from the table, a source of an unusual extension in a
# new folder, a relative include, an include through a macro and a loop in the table; and, in a view,
# a literal text size and a literal padding.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check="$repo/scripts/check-layers.sh"

bash "$check" "$repo" >/dev/null

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$repo/ARCHITECTURE.md" "$repo/Sources" "$copy/"

# Planted files, each with one wrong include; the check judges each include on its own, so one run
# over all of them must name every planted file.
planted=()
failures=0
# plant <what> <file relative to the copy> <line> [what the report must name]
plant() {
    [[ -d $copy/${2%/*} ]] || mkdir -p "$copy/${2%/*}"
    printf '#pragma once\n%s\n' "$3" >"$copy/$2"
    planted+=("$1"$'\t'"${4:-$2:}")
}

# The rows as "folder<TAB>allowed folders, space separated", in the table's order.
mapfile -t rows < <(awk '
    /^## / { inside = ($0 ~ /^## Layer table/); next }
    inside && /^\| *`/ {
        n = split($0, cell, "|")
        folder = cell[2]; gsub(/[ `]/, "", folder)
        allowed = cell[n - 1]; gsub(/[`,]/, " ", allowed)
        print folder "\t" allowed
    }' "$repo/ARCHITECTURE.md")
((${#rows[@]} > 0)) || { echo "layer check self-test: no rows read" >&2; exit 1; }
folders=()
for row in "${rows[@]}"; do folders+=("${row%%$'\t'*}"); done
# The planted loop lets the lowest row (the first) include the highest (the last).
lowest=${folders[0]}
highest=${folders[${#folders[@]} - 1]}

for row in "${rows[@]}"; do
    folder=${row%%$'\t'*}
    read -ra allowed <<<"${row#*$'\t'}"
    # Every folder the row denies, one planted file each.
    denied=()
    for other in "${folders[@]}"; do
        [[ $other == "$folder" || " ${allowed[*]} " == *" $other "* ]] && continue
        [[ $folder == "$lowest" && $other == "$highest" ]] && continue
        denied+=("$other")
    done
    if ((${#denied[@]} == 0)); then
        echo "layer check self-test: $folder may include every folder; no row may" >&2
        failures=$((failures + 1))
        continue
    fi
    for target in "${denied[@]}"; do
        plant "$folder including $target" "Sources/$folder/Planted${#planted[@]}.hpp" "#include \"$target/Planted.hpp\""
    done
    if [[ " ${allowed[*]} " != *" QtWidgets "* ]]; then
        plant "$folder including a widget" "Sources/$folder/Planted${#planted[@]}.hpp" "#include <QLabel>"
        plant "$folder including a widget's lowercase header" "Sources/$folder/Planted${#planted[@]}.hpp" "#include <qlabel.h>"
    fi
done

plant "a folder without a row" "Sources/Unlisted/Planted.hpp" '#include "Utilities/AppClock.hpp"' "Sources/Unlisted "
plant "a relative include" "Sources/Utilities/PlantedRelative.hpp" '#include "../Data/Models/Menu.hpp"'
plant "a source of another extension in a new folder" "Sources/UnlistedInline/Planted.ipp" '#include "Utilities/AppClock.hpp"' "Sources/UnlistedInline "
plant "an include through a macro" "Sources/Utilities/PlantedMacro.hpp" '#include PLANTED_HEADER' "Sources/Utilities/PlantedMacro.hpp:2: include through a macro"

# The loop: the highest row reaches the lowest through the table.
awk -v lowest="$lowest" -v highest="$highest" '
    /^## / { inside = ($0 ~ /^## Layer table/) }
    inside && index($0, "| `" lowest "` |") == 1 { sub(/ *\| *$/, ", `" highest "` |") }
    { print }' "$repo/ARCHITECTURE.md" >"$copy/ARCHITECTURE.md"
planted+=("a loop in the table"$'\t'"has a loop: ")

# A view with a literal text size and a literal padding, on lines of their own.
mkdir -p "$copy/Sources/Features/Settings"
printf '%s\n' '#pragma once' 'inline void plantedLook(QLabel* label) {' \
    '    label->setFont(Typography::font(12.5, QFont::Medium));' '    label->setContentsMargins(4, 0, 4, 0);' '}' \
    >"$copy/Sources/Features/Settings/PlantedLook.hpp"
planted+=("a literal text size in a view"$'\t'"Sources/Features/Settings/PlantedLook.hpp:3: a literal text size")
planted+=("a literal padding in a view"$'\t'"Sources/Features/Settings/PlantedLook.hpp:4: a literal padding")


if output=$(bash "$check" "$copy" 2>&1); then
    echo "layer check self-test: the check passed a tree with ${#planted[@]} wrong includes" >&2
    exit 1
fi
for entry in "${planted[@]}"; do
    if [[ $output != *"${entry#*$'\t'}"* ]]; then
        echo "layer check self-test: not rejected: ${entry%%$'\t'*} (${entry#*$'\t'})" >&2
        failures=$((failures + 1))
    fi
done

if ((failures > 0)); then
    echo "layer check self-test: ${failures} failure(s)" >&2
    exit 1
fi
echo "layer check self-test: the check rejects all ${#planted[@]} planted wrong includes over ${#rows[@]} rows"
