#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs them:
#   scripts/fuzz.sh lens_formula_fuzz [seconds]   one target, 60 seconds by default
#   scripts/fuzz.sh --all [seconds]               every target side by side (HALYX_FUZZ_JOBS at once, nice'd),
#                                                 each over its corpus for the seconds given (5 by default),
#                                                 with one summary line per target; fails when one fails
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: fuzz.sh <target> [seconds] | fuzz.sh --all [seconds]}"
"$top/scripts/setup.sh"
# -O1 with line tables only: what libFuzzer runs well on and symbolised stacks need, at a fraction of the
# compile time of full debug information.
cmake -S "$top" -B "$top/build/fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DHALYX_BUILD_FUZZ=ON >/dev/null
jobs="${HALYX_BUILD_JOBS:-$(nproc)}"

# One run of a target over its corpus (the seeds copied into build/fuzz/corpus/<name> first); the scratch
# files go to a folder of the run, removed afterwards however the run ends.
run_one() {
    local name="$1" seconds="$2" log="$3"
    local corpus="$top/build/fuzz/corpus/${name%_fuzz}"
    mkdir -p "$corpus"
    local seeds="$top/fuzz/seeds/${name%_fuzz}"
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    local scratch="$top/build/fuzz/tmp/$name"
    mkdir -p "$scratch"
    # Inputs may grow well past the seeds (deep nesting, long lists): HALYX_FUZZ_MAX_LEN, 65536 bytes by
    # default. An undefined-behaviour finding stops the run (the build halts on it).
    local status=0
    TMPDIR="$scratch" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "$top/build/fuzz/fuzz/$name" -max_total_time="$seconds" -max_len="${HALYX_FUZZ_MAX_LEN:-65536}" \
        -timeout=10 -rss_limit_mb="${HALYX_FUZZ_RSS_MB:-2560}" -print_final_stats=1 \
        -artifact_prefix="$top/build/fuzz/artifacts/$name-" "$corpus" >"$log" 2>&1 || status=$?
    rm -rf "$scratch"
    return "$status"
}

if [ "$target" != "--all" ]; then
    seconds="${2:-60}"
    cmake --build "$top/build/fuzz" --target "$target" -j "$jobs"
    mkdir -p "$top/build/fuzz/artifacts"
    log="$top/build/fuzz/$target.log"
    status=0
    run_one "$target" "$seconds" "$log" || status=$?
    cat "$log"
    exit "$status"
fi

seconds="${2:-5}"
cmake --build "$top/build/fuzz" --target fuzz_targets -j "$jobs"
logs="$top/build/fuzz/logs"
rm -rf "$logs"
mkdir -p "$logs" "$top/build/fuzz/artifacts"
targets=()
for source in "$top"/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
done
export -f run_one
export top
printf '%s\n' "${targets[@]}" | xargs -P "${HALYX_FUZZ_JOBS:-${HALYX_TEST_JOBS:-$(nproc)}}" -I{} \
    nice bash -c 'run_one "$1" "$2" "$3/$1.log" && echo ok > "$3/$1.status" || echo "failed ($?)" > "$3/$1.status"' \
    _ {} "$seconds" "$logs"
failed=0
for name in "${targets[@]}"; do
    status="$(cat "$logs/$name.status" 2>/dev/null || echo "did not run")"
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$' || true)"
    cov="$(grep -o 'cov: [0-9]*' "$logs/$name.log" | tail -n 1 | grep -o '[0-9]*' || true)"
    corpus="$(grep -o 'corp: [0-9]*' "$logs/$name.log" | tail -n 1 | grep -o '[0-9]*' || true)"
    peak="$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$' || true)"
    printf '%-32s %-12s %10s runs in %ss, coverage %s, corpus %s, peak %s MB\n' "$name" "$status" \
        "${runs:-?}" "$seconds" "${cov:-?}" "${corpus:-?}" "${peak:-?}"
    if [ "$status" != ok ]; then
        failed=1
        tail -n 30 "$logs/$name.log"
    fi
done
exit "$failed"
