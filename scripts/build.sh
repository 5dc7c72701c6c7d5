#!/usr/bin/env bash
# Configures and builds one build kind into build/<kind>: "release" (the main job), "test" (sanitizers and
# tests) or "bench" (release settings with the benchmarks).
set -euo pipefail
kind="${1:-release}"
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
jobs="${HALYX_BUILD_JOBS:-$(nproc)}"
case "$kind" in
    bench) args=(-DHALYX_BUILD_KIND=release -DHALYX_BUILD_BENCH=ON) ;;
    *) args=(-DHALYX_BUILD_KIND="$kind") ;;
esac
cmake -S "$top" -B "$top/build/$kind" -G Ninja "${args[@]}" ${HALYX_CMAKE_ARGS:-} >/dev/null
cmake --build "$top/build/$kind" -j "$jobs"
