#!/usr/bin/env bash
# The main job: installs what is missing, builds the release kind and runs the host program with the plugin.
# Without arguments it replays the example cases of every lot in examples/cases/ into out/<lot>-report.json,
# then plans every venue of examples/venues/ (opened, evaluated, rendered into out/<venue>.png, its summary
# into out/<venue>.txt), and fails when any replay or venue fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh" release
cd "$top"
host="$top/build/release/bin/halyx-host"
if [ "$#" -gt 0 ]; then
    exec "$host" "$@"
fi
mkdir -p out
status=0
for cases in examples/cases/*.json; do
    lot="$(basename "$cases" .json)"
    "$host" -qz_calc_parity "$lot" "$cases" "out/$lot-report.json" || status=1
done
for scene in examples/venues/*.json; do
    venue="$(basename "$scene" .json)"
    rm -f "out/$venue.png"
    # The summary without the start-up notices the plugin prints on every run.
    if "$host" -open "$scene" -render "out/$venue.png" 2>&1 | sed '/^HalyxEngine: /d' >"out/$venue.txt"; then
        echo "$venue: out/$venue.png, out/$venue.txt"
    else
        echo "$venue failed:" >&2
        cat "out/$venue.txt" >&2
        status=1
    fi
done
exit "$status"
