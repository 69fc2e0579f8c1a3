#!/bin/sh
# Runs the native build's tests without a network (a private, empty network
# namespace), with symbolized sanitizer reports:
#   scripts/testing/run-native-tests.sh [ctest arguments...]   the sanitized unit tests
#   scripts/testing/run-native-tests.sh --fuzz [seconds]       every fuzz target (scripts/testing/fuzz.sh)
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${KESTROVA_NATIVE_BUILD_DIR:-$ROOT/build/native}"
export KESTROVA_NATIVE_BUILD_DIR="$BUILD"
[ -x /usr/lib/llvm-19/bin/llvm-symbolizer ] && export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-19/bin/llvm-symbolizer
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo -E"; fi
if [ "${1:-}" = "--fuzz" ]; then
  shift
  exec $SUDO unshare -n "$ROOT/scripts/testing/fuzz.sh" "$@"
fi
cd "$BUILD"
exec $SUDO unshare -n ctest --output-on-failure -j"$(nproc)" "$@"
