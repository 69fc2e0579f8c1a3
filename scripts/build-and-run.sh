#!/bin/sh
# Builds dist/Quorrel.exe beside dist/apps/quorrel and runs it once under Wine
# in a scratch copy of dist/, on a drive letter of a private Wine prefix.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
echo "built: $ROOT/dist/Quorrel.exe" >&2

BUILD="$ROOT/build/release"
export KESTROVA_WINEPREFIX="$BUILD/wineprefix"
"$ROOT/scripts/prepare-wine.sh" "$BUILD"
SCRATCH="$BUILD/drives/d/Quorrel"
rm -rf "$SCRATCH"
cp -r "$ROOT/dist" "$SCRATCH"
echo "running D:\\Quorrel\\Quorrel.exe under Wine (scratch copy of dist/):" >&2
status=0
"$ROOT/scripts/wine-run.sh" 'D:\Quorrel\Quorrel.exe' </dev/null || status=$?
WINEPREFIX="$KESTROVA_WINEPREFIX" wineserver -k 2>/dev/null || true
echo "Quorrel.exe exited with $status" >&2
