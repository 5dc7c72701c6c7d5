#!/usr/bin/env bash
# The main job: installs what is missing, builds the release kind and runs the host program with the plugin.
# Without arguments it replays the example cases of every lot in examples/cases/ into out/<lot>-report.json
# and fails when any replay fails.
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
exit "$status"
