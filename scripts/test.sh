#!/usr/bin/env bash
# Installs what is missing, builds the test kind (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# every test through CTest.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh" test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$top/build/test" --output-on-failure -j "${HALYX_TEST_JOBS:-$(nproc)}" "$@"
