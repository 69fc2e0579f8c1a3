#!/bin/sh
# Builds dist/Quorrel.exe beside dist/apps/quorrel, then runs it once under
# Wine in a scratch copy of dist/ and shows a first and a second start of the
# loopback build against local stand-ins. Everything runs in private mount and
# network namespaces: nothing leaves the machine, nothing is left running.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
echo "built: $ROOT/dist/Quorrel.exe ($(stat -c %s dist/Quorrel.exe) bytes)" >&2

# The demonstration's own tree: loopback launcher, stand-ins, Wine prefix.
BUILD="$ROOT/build/demo"
export KESTROVA_BUILD_DIR="$BUILD" KESTROVA_WINEPREFIX="$BUILD/wineprefix"
cmake --preset test -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target QuorrelE2E e2e_uv_archive python_standin >/dev/null
"$ROOT/scripts/prepare-wine.sh" "$BUILD"
"$ROOT/scripts/make-test-certs.sh" "$BUILD/tls"

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo -E"; fi
exec $SUDO unshare -m -n sh -c '
  set -eu
  ip link set lo up
  mount --bind "$1/tls/trusted-bundle.pem" /etc/ssl/certs/ca-certificates.crt
  export WINEPREFIX="$KESTROVA_WINEPREFIX" WINEDEBUG=-all
  wineserver -k 2>/dev/null || true
  wineserver -p
  wine wineboot >/dev/null 2>&1 </dev/null
  status=0
  python3 "$2/scripts/demo.py" || status=$?
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  exit $status
' demo "$BUILD" "$ROOT"
