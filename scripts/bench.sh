#!/usr/bin/env bash
# Builds the release kind with the benchmarks and runs them (all, or those whose executable names are given).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
HALYX_CMAKE_ARGS="-DHALYX_BUILD_BENCH=ON ${HALYX_CMAKE_ARGS:-}" "$top/scripts/build.sh" release
cd "$top/build/release/bench"
if [ $# -gt 0 ]; then
    for b in "$@"; do "./$b"; done
else
    for b in ./*_bench; do [ -x "$b" ] && "$b"; done
fi
