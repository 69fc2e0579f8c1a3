#!/bin/sh
# Builds and runs every test: ./scripts/test.sh [ctest arguments...]
#   0. the layering check (scripts/testing/check-layers.py: includes run downward);
#   1. the Wine suite (build/test, in scripts/testing/sandbox.sh);
#   2. the try-it command (scripts/try-app.sh) on the second sample
#      application, its console bytes compared with tests/e2e/try_app_inkwell.txt,
#      and again on a build of it with a full bundle (stand-ins), compared with
#      tests/e2e/try_app_inkwell_bundle.txt;
#   3. the native unit tests under AddressSanitizer and UBSan (build/native);
#   4. each fuzz target for KESTROVA_FUZZ_SECONDS (default 30; 0 skips).
# Arguments go on to both CTest runs; a run given arguments skips steps 2 and 4.
# Every step runs; the script fails when any of them failed.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/commands/install-deps.sh
# KESTROVA_BUILD_DIR picks another build tree (and with it another prefix).
BUILD="${KESTROVA_BUILD_DIR:-$ROOT/build/test}"
NATIVE="${KESTROVA_NATIVE_BUILD_DIR:-$ROOT/build/native}"
export KESTROVA_BUILD_DIR="$BUILD" KESTROVA_NATIVE_BUILD_DIR="$NATIVE"
FUZZ_SECONDS="${KESTROVA_FUZZ_SECONDS:-30}"
[ $# -eq 0 ] || FUZZ_SECONDS=0

summary=""
failed=0
step() {  # step <name> <command...>: runs it, records its result and time
  name="$1"
  shift
  echo "== $name"
  start=$(date +%s)
  if "$@"; then result=passed; else result=FAILED; failed=1; fi
  line="== $name: $result ($(( $(date +%s) - start )) s)"
  echo "$line"
  summary="$summary$line
"
}

wine_suite() {
  cmake --preset test -B "$BUILD" >/dev/null &&
    cmake --build "$BUILD" -j"$(nproc)" &&
    scripts/testing/run-tests.sh "$@"
}
# Its twin is built in the Wine suite's tree, whose core is built already.
# The folder has the failure notice on, so its twin must have it too: user32
# delay-loaded.
try_inkwell() {
  folder="$BUILD/try-inkwell"
  cmake --preset release -B "$folder" -DKESTROVA_APP_ID=inkwell "-DKESTROVA_APP_NAME=Inkwell 墨水" \
        -DKESTROVA_APP_MODULE=inkwell_app "-DKESTROVA_APP_SOURCE=$ROOT/sample/apps/inkwell" \
        -DKESTROVA_WINDOWED_FAILURE_NOTICE=ON >/dev/null &&
    { status=0; scripts/try-app.sh "$folder" >"$folder/try-app.out" || status=$?
      diff -u tests/e2e/try_app_inkwell.txt "$folder/try-app.out" && [ $status -eq 0 ] &&
        twin_pe="$(python3 tests/e2e/pe_image.py "$BUILD/tests/TryAppE2E.exe")" &&
        echo "twin: $twin_pe" &&
        [ "$twin_pe" = "imports ADVAPI32.dll, KERNEL32.dll, msvcrt.dll; delay-loads user32.dll: yes" ]; }
}
# A team's build with a full bundle: the twin starts with no network.
try_inkwell_bundle() {
  folder="$BUILD/try-inkwell-bundle"
  python3 tests/e2e/try_bundle_folder.py "$folder" "$BUILD/tests/e2e/uv-e2e.zip" &&
    { status=0; scripts/try-app.sh "$folder/build" >"$folder/try-app.out" || status=$?
      diff -u tests/e2e/try_app_inkwell_bundle.txt "$folder/try-app.out" && [ $status -eq 0 ]; }
}
native_tests() {
  cmake --preset native -B "$NATIVE" >/dev/null &&
    cmake --build "$NATIVE" -j"$(nproc)" &&
    scripts/testing/run-native-tests.sh "$@"
}

step "layering check" python3 scripts/testing/check-layers.py
step "Wine suite" wine_suite "$@"
[ $# -gt 0 ] || step "try-it command, sample/apps/inkwell" try_inkwell
[ $# -gt 0 ] || step "try-it command, sample/apps/inkwell with a full bundle" try_inkwell_bundle
step "native sanitized unit tests" native_tests "$@"
if [ "$FUZZ_SECONDS" -gt 0 ]; then
  step "fuzzing, $FUZZ_SECONDS s per target" scripts/testing/run-native-tests.sh --fuzz "$FUZZ_SECONDS"
fi
printf '%s' "$summary"
exit $failed
