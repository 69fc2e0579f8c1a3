#!/bin/sh
# Builds and runs every test: ./scripts/test.sh [ctest arguments...]
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/install-deps.sh
cmake --preset test >/dev/null
cmake --build --preset test -j"$(nproc)"
exec scripts/run-tests.sh "$@"
