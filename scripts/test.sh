#!/usr/bin/env bash
# Installs what is missing, builds the test kind (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# every test through CTest (one process per test), then each test binary once as one process in shuffled
# order, so that no test depends on the process it runs in or on the tests before it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh" test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$top/build/test" --output-on-failure -j "${HALYX_TEST_JOBS:-$(nproc)}" "$@"

logs="$top/build/test/whole-binary-runs"
rm -rf "$logs"
mkdir -p "$logs"
binaries=("$top/build/test/common_ketra/common_ketra_tests" "$top/build/test/source/plugin_tests"
          "$top/build/test/host/host_tests" "$top/build/test/tests/e2e_tests"
          "$top/build/test/tools/layer_check_tests")
printf '%s\n' "${binaries[@]}" | xargs -P "${HALYX_TEST_JOBS:-$(nproc)}" -I{} sh -c \
    '"$1" --gtest_shuffle > "$2/$(basename "$1").log" 2>&1' _ {} "$logs" || true
failed=0
for b in "${binaries[@]}"; do
    log="$logs/$(basename "$b").log"
    if grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
        echo "$(basename "$b") as one shuffled process: $(grep '^\[  PASSED  \]' "$log")"
    else
        echo "$(basename "$b") as one shuffled process FAILED; its output is in $log"
        tail -n 40 "$log"
        failed=1
    fi
done
exit "$failed"
