#!/usr/bin/env bash
# Rejects #include lines that point against the layer directions:
#   Utilities is the foundation and includes only itself;
#   values (Data/Models, the service contracts) include only values and Utilities;
#   the platform interfaces include no implementation;
#   only the start-up (TessaruneApp), tests and benchmarks name Platform/Linux or Platform/Fake;
#   Core, Data and Platform include no DesignSystem, Features, start-up or widgets;
#   the design system reads no store.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

failures=0

# reject <description> <include regex> <folder or file>...
# Reports every project include in the given sources that matches the regex.
reject() {
    local description=$1 pattern=$2
    shift 2
    local hits
    hits=$(grep -rnE --include='*.hpp' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]${pattern}" "$@" 2>/dev/null || true)
    if [[ -n $hits ]]; then
        echo "layer check: ${description}:" >&2
        echo "$hits" | sed 's/^/  /' >&2
        failures=$((failures + 1))
    fi
}

# The flat files of a folder (its interfaces), not its subfolders.
flat() { find "$1" -maxdepth 1 -type f \( -name '*.hpp' -o -name '*.cpp' \); }


reject "Utilities include only Utilities" "(Core|Data|Platform|DesignSystem|Features|TessaruneApp|Distribution)/" \
    Sources/Utilities
reject "values include only values and Utilities" \
    "(Core/(Logging|KeyBindings|Intents|Notifications|FoundationModels|Services/(Implementations|NoOps))|Data/(Stores|Database|Persistence|Backup)|Platform|DesignSystem|Features|TessaruneApp|Distribution)/" \
    Sources/Data/Models Sources/Core/Services/Boundaries
mapfile -t platformInterfaces < <(flat Sources/Platform)
reject "platform interfaces include no implementation, store, service or view" \
    "(Platform/(Linux|Fake)|Core/(KeyBindings|Intents|Notifications|FoundationModels|Services/(Implementations|NoOps))|Data/(Stores|Database|Persistence|Backup)|DesignSystem|Features|TessaruneApp)/" \
    "${platformInterfaces[@]}"
reject "only the start-up, tests and benchmarks name a platform implementation" "Platform/(Linux|Fake)/" \
    Sources/Core Sources/Data Sources/Utilities Sources/DesignSystem Sources/Features "${platformInterfaces[@]}"
reject "live and fake implementations stay apart" "Platform/Fake/" Sources/Platform/Linux
reject "live and fake implementations stay apart" "Platform/Linux/" Sources/Platform/Fake
reject "Core, Data and Platform include no view, widget or start-up" \
    "((DesignSystem|Features|TessaruneApp)/|QtWidgets|Q(Widget|Application|MainWindow|Dialog|Label|PushButton|LineEdit|Layout|[HV]BoxLayout)>)" \
    Sources/Core Sources/Data Sources/Utilities "${platformInterfaces[@]}"
reject "the design system reads no store" "(Data/(Stores|Database|Persistence|Backup)|Platform/(Linux|Fake)|TessaruneApp)/" \
    Sources/DesignSystem

if ((failures > 0)); then
    echo "layer check: ${failures} rule(s) broken" >&2
    exit 1
fi
echo "layer check: all includes point the right way"
