#!/usr/bin/env bash
# Proves that the texts check can fail: it passes on this tree, and in a copy of its sources names a
# Japanese text planted outside L() in each way one is written (QStringLiteral, u""_s, a bare literal
# in a table) and a file that looks a text up without including the helper, and leaves alone one planted
# in L(), in QT_TRID_NOOP(), in a log line and in a comment.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check="$repo/scripts/check-texts.py"
lupdate=/usr/lib/qt6/bin/lupdate

python3 "$check" "$repo" --lupdate "$lupdate" >/dev/null

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$repo/Sources" "$copy/"
cat >"$copy/Sources/Utilities/PlantedTexts.cpp" <<'CPP'
#include "Utilities/Localization.hpp"
namespace tessarune {
QString plantedOne() { return QStringLiteral("植えた一"); }
QString plantedTwo() { return u"植えた二"_s; }
const char* const plantedTable[] = {"植えた三"};
QString keptOne() { return L("残す一"); }
const char* const keptTable[] = {QT_TRID_NOOP("残す二")};
void keptLog() { AppLog::app().info(QStringLiteral("残す三")); }
// 残す四 "残す四"
}
CPP
cat >"$copy/Sources/Utilities/PlantedLookup.cpp" <<'CPP'
namespace tessarune {
QString plantedLookup() { return L("残す五"); }
}
CPP
report=$(python3 "$check" "$copy" --lupdate "$lupdate" 2>&1) && { echo "texts self-test: the check passed a planted text" >&2; exit 1; }
failures=0
for planted in 植えた一 植えた二 植えた三; do
    grep -q "PlantedTexts.cpp:.*$planted" <<<"$report" || { echo "texts self-test: not named: $planted" >&2; failures=1; }
done
grep -q "PlantedLookup.cpp: uses L() or loc() without including" <<<"$report" || { echo "texts self-test: not named: a look-up without the include" >&2; failures=1; }
for kept in 残す一 残す二 残す三 残す四; do
    ! grep -q "$kept" <<<"$report" || { echo "texts self-test: wrongly named: $kept" >&2; failures=1; }
done
exit $failures
