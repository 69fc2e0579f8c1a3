#!/bin/sh
# Runs CTest for a built test tree inside the sandbox (scripts/sandbox.sh).
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${KESTROVA_BUILD_DIR:-$ROOT/build/test}"
cd "$BUILD"
exec "$ROOT/scripts/sandbox.sh" "$BUILD" ctest --output-on-failure -j"$(nproc)" "$@"
