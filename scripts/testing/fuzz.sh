#!/bin/sh
# Runs every fuzz target of the native build for a bounded time each:
#   scripts/testing/fuzz.sh [seconds per target, default 30] [target...]
# Each starts from its checked-in seeds (tests/fuzz/corpus/<target>) plus
# what earlier runs found (build/native/fuzz/<target>/corpus). A crash, leak,
# sanitizer report or failed property stops that target; the input is left
# as build/native/fuzz/<target>/crash-* (or leak-*, timeout-*) and the script
# fails once all targets have run. Build first: cmake --build --preset native.
set -u
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${KESTROVA_NATIVE_BUILD_DIR:-$ROOT/build/native}"
SECONDS_EACH="${1:-30}"
[ $# -gt 0 ] && shift
TARGETS="$*"
if [ -z "$TARGETS" ]; then
  for f in "$ROOT"/tests/fuzz/*_fuzz.cpp; do TARGETS="$TARGETS $(basename "$f" .cpp)"; done
fi
failed=""
for t in $TARGETS; do
  out="$BUILD/fuzz/$t"
  mkdir -p "$out/corpus"
  # New inputs go into the first corpus folder: the build tree, never the seeds.
  "$BUILD/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus" "$ROOT/tests/fuzz/corpus/$t" >"$out/log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$out/log" | tail -1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $t: passed, ${runs:-?} executions in ${SECONDS_EACH} s, ${cov:-no coverage figures}"
  else
    echo "fuzz $t: FAILED (exit $status) after ${runs:-?} executions; input and log in $out/"
    grep -E 'ERROR|SUMMARY|property failed|Test unit written' "$out/log" | head -8 | sed 's/^/  /'
    failed="$failed $t"
  fi
done
[ -z "$failed" ] || { echo "fuzz targets failed:$failed"; exit 1; }
