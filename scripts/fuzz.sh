#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs one of them for a while:
#   scripts/fuzz.sh lens_formula_fuzz [seconds]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: fuzz.sh <target> [seconds]}"
seconds="${2:-60}"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALYX_BUILD_FUZZ=ON >/dev/null
cmake --build "$top/build/fuzz" --target "$target" -j "${HALYX_BUILD_JOBS:-$(nproc)}"
corpus="$top/build/fuzz/corpus/${target%_fuzz}"
mkdir -p "$corpus"
seeds="$top/fuzz/seeds/${target%_fuzz}"
[ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
# The targets' scratch files go to a folder of the run, removed afterwards however the run ends.
export TMPDIR="$top/build/fuzz/tmp/$target"
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT
# Inputs may grow well past the seeds (deep nesting, long lists): HALYX_FUZZ_MAX_LEN, 65536 bytes by default.
"$top/build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len="${HALYX_FUZZ_MAX_LEN:-65536}" -timeout=5 \
    -print_final_stats=1 "$corpus"
