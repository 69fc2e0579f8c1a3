#!/bin/sh
# Builds dist/Quorrel.exe beside dist/apps/quorrel, then runs it once under
# Wine in a scratch copy of dist/ and shows a first and a second start of the
# loopback build against local stand-ins. Everything runs in private mount and
# network namespaces: nothing leaves the machine, nothing is left running.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/commands/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
echo "built: $ROOT/dist/Quorrel.exe ($(stat -c %s dist/Quorrel.exe) bytes)" >&2

# The demonstration's own tree: loopback launcher, stand-ins, Wine prefix.
BUILD="$ROOT/build/demo"
cmake --preset test -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target QuorrelE2E e2e_uv_archive python_standin >/dev/null
exec "$ROOT/scripts/testing/sandbox.sh" "$BUILD" python3 "$ROOT/scripts/commands/demo.py"
