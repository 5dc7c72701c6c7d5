#!/usr/bin/env bash
# The main job: installs what is missing, builds the release kind and runs the host program with the plugin.
# Without arguments it replays the example cases of every lot in examples/cases/ into out/<lot>-report.json,
# then plans every venue of examples/venues/ (opened, evaluated, rendered into out/<venue>.png, its summary
# into out/<venue>.txt), then runs the report builder's batch self test on each venue with renders into
# out/<venue>-check/ and keeps the venue's installation report as out/<venue>.pdf with its pages as
# out/<venue>-page-N.png. Fails when any replay or venue fails, when a self test's result file does not end
# "ALL PASSED", or when qpdf refuses a report.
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
for scene in examples/venues/*.json; do
    venue="$(basename "$scene" .json)"
    check="out/$venue-check"
    rm -rf "$check" "out/$venue.pdf"
    rm -f out/"$venue"-page-*.png
    mkdir -p "$check"
    report_ok=1
    if ! "$host" -qz_report_test "$check" -qz_report_scene "$scene" -qz_report_render \
        >"$check/host_output.txt" 2>&1; then
        echo "$venue: the report self test ended with a failure (see $check/host_output.txt)" >&2
        report_ok=0
    fi
    for result in report_test.txt dialog_test.txt; do
        if [ "$(tail -n 1 "$check/$result" 2>/dev/null)" != "ALL PASSED" ]; then
            echo "$venue: $check/$result does not end ALL PASSED:" >&2
            grep '^FAIL' "$check/$result" >&2 || true
            report_ok=0
        fi
    done
    # The window test's PDF is the venue's demo report with every frame rendered.
    if [ -f "$check/dialog.pdf" ] && cp "$check/dialog.pdf" "out/$venue.pdf" &&
        qpdf --check "out/$venue.pdf" >"$check/qpdf.txt" 2>&1 &&
        pdftoppm -png -r 96 "out/$venue.pdf" "out/$venue-page"; then
        echo "$venue: out/$venue.pdf ($(ls out/"$venue"-page-*.png | wc -l) pages), $check/report_test.txt"
    else
        echo "$venue: no installation report that qpdf accepts (see $check/qpdf.txt)" >&2
        report_ok=0
    fi
    [ "$report_ok" = 1 ] || status=1
done
exit "$status"
