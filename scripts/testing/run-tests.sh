#!/bin/sh
# Runs CTest for a built test tree inside the sandbox (scripts/testing/sandbox.sh).
# A failed test runs once more: Wine now and then fails a process start (os
# error 1359), misses a loopback connect within a time limit on a busy
# machine, or sends a request through a tunnel again; the log keeps the
# failed try, and a test that fails twice fails.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${KESTROVA_BUILD_DIR:-$ROOT/build/test}"
cd "$BUILD"
exec "$ROOT/scripts/testing/sandbox.sh" "$BUILD" ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
