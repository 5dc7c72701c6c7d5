#!/usr/bin/env bash
# Installs what is missing, builds the test kind (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# every test through CTest (one process per test), then each test binary once as one process in shuffled
# order, so that no test depends on the process it runs in or on the tests before it; then builds the fuzz
# targets with clang and runs each over its corpus for a few seconds (HALYX_FUZZ_SECONDS, 3 by default).
# HALYX_TEST_KIND=tsan runs the same tests in the ThreadSanitizer kind instead (no fuzz targets).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
kind="${HALYX_TEST_KIND:-test}"
case "$kind" in
    test | tsan) ;;
    *) echo "HALYX_TEST_KIND is test or tsan, not $kind" >&2; exit 2 ;;
esac
"$top/scripts/build.sh" "$kind"
# The leak check at exit reads each thread's dynamic TLS through the sanitizer's record of __tls_get_addr,
# which misreads glibc's slots of modules loaded with dlopen (the plugin) and crashes the check; without that
# record the threads' static TLS, stacks and registers are still scanned.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/tsan_suppressions.txt}"
ctest --test-dir "$top/build/$kind" --output-on-failure -j "${HALYX_TEST_JOBS:-$(nproc)}" "$@"

logs="$top/build/$kind/whole-binary-runs"
rm -rf "$logs"
mkdir -p "$logs"
binaries=("$top/build/$kind/common_ketra/common_ketra_tests" "$top/build/$kind/source/plugin_tests"
          "$top/build/$kind/host/host_tests" "$top/build/$kind/tests/e2e_tests"
          "$top/build/$kind/tools/layer_check_tests")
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

if [ "$kind" = test ]; then
    echo "fuzz targets, each over its corpus for ${HALYX_FUZZ_SECONDS:-3} s:"
    "$top/scripts/fuzz.sh" --all "${HALYX_FUZZ_SECONDS:-3}" || failed=1
fi
exit "$failed"
