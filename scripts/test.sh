#!/bin/sh
# Builds and runs every test: ./scripts/test.sh [ctest arguments...]
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/install-deps.sh
# KESTROVA_BUILD_DIR picks another build tree (and with it another prefix).
BUILD="${KESTROVA_BUILD_DIR:-$ROOT/build/test}"
export KESTROVA_BUILD_DIR="$BUILD"
cmake --preset test -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
exec scripts/run-tests.sh "$@"
