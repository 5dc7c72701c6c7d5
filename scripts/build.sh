#!/usr/bin/env bash
# Configures and builds one build kind ("release" or "test") into build/<kind>.
set -euo pipefail
kind="${1:-release}"
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
jobs="${HALYX_BUILD_JOBS:-$(nproc)}"
cmake -S "$top" -B "$top/build/$kind" -G Ninja -DHALYX_BUILD_KIND="$kind" ${HALYX_CMAKE_ARGS:-} >/dev/null
cmake --build "$top/build/$kind" -j "$jobs"
