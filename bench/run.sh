#!/bin/sh
# Runs every benchmark side by side and prints a table of their ratios:
#   ./bench/run.sh [runs]
# Builds the test tree first (build/bench); everything runs in the sandbox
# (private Wine prefix, private loopback, test CA trusted there only).
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUNS="${1:-5}"
BUILD="${KESTROVA_BUILD_DIR:-$ROOT/build/bench}"
"$ROOT/scripts/commands/install-deps.sh"
cmake --preset test -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" >/dev/null
OUT="$BUILD/bench-output.txt"
: > "$OUT"
for b in probe_bench warm_start_bench source_digest_bench download_bench locked_install_bench uv_trust_bench bundle_first_start_bench real_uv_first_start_bench; do
  echo "== $b" | tee -a "$OUT"
  "$ROOT/scripts/testing/sandbox.sh" "$BUILD" python3 "$ROOT/bench/$b.py" "$RUNS" 2>&1 | tee -a "$OUT"
done
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores: ratios"
printf '%-72s %8s  %s\n' "measure" "ratio" "figures"
grep '^RATIO' "$OUT" | while IFS="$(printf '\t')" read -r _ name value detail; do
  printf '%-72s %8s  %s\n' "$name" "$value" "$detail"
done
