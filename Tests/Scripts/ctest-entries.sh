#!/usr/bin/env bash
# The CTest entries as the build lists them: every offscreen entry runs offscreen (whatever display
# the caller has), carries its cost (the suites with the most tests start first on a fresh clone) and
# no label but "whole"; each offscreen binary has one entry that runs it whole, the DBus one inside
# its own session bus; the live entries carry "xvfb".
# Arguments: the ctest program, the build folder.
set -euo pipefail
"$1" --test-dir "$2" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
faults = []
groups, wholes = set(), {}
for test in tests:
    name = test["name"]
    group = name.split(".")[0]
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    labels = set(properties.get("LABELS", []))
    command = test.get("command", [])
    if group == "Scripts":
        continue
    if group == "Live":
        if labels != {"xvfb"}:
            faults.append("%s: labels %s" % (name, sorted(labels)))
        continue
    groups.add(group)
    if "QT_QPA_PLATFORM=offscreen" not in properties.get("ENVIRONMENT", []):
        faults.append("%s: not offscreen (%s)" % (name, properties.get("ENVIRONMENT")))
    if not properties.get("COST"):
        faults.append("%s: no cost" % name)
    whole = name.endswith(".WholeBinary")
    if labels != ({"whole"} if whole else set()):
        faults.append("%s: labels %s" % (name, sorted(labels)))
    if whole:
        wholes[group] = command
        if any(a.startswith("--gtest_filter") for a in command):
            faults.append("%s: filtered: %s" % (name, command))
        if group == "DBus" and "dbus-run-session" not in " ".join(command):
            faults.append("%s: no session bus of its own: %s" % (name, command))
for group in sorted(groups - set(wholes)):
    faults.append("%s: no entry runs it whole" % group)
if not groups:
    faults.append("no offscreen entries")
print("\n".join(faults) or "%d offscreen binaries, each run whole too" % len(groups))
sys.exit(1 if faults else 0)
'
