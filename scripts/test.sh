#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCRIBBAGE_SANITIZE=ON >/dev/null
cmake --build "$root/build/test"
# The leak check's tracer can crash at a test's exit when this compiler's
# runtime intercepts the C library's lookups of thread-local blocks (it takes
# some of today's blocks for an old layout, as with the graphics driver's);
# without the interception the tracer stays up and the leak check still runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$root/build/test"
ctest --output-on-failure -j "$(nproc)" "$@"
