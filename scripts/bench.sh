#!/usr/bin/env bash
# Builds the benchmarks (release settings, build/bench) and runs them: all, or those whose names are given.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh" bench
cd "$top/build/bench/bench"
if [ $# -gt 0 ]; then
    for b in "$@"; do "./$b"; done
else
    for b in ./*_bench; do [ -x "$b" ] && "$b"; done
fi
