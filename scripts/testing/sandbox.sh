#!/bin/sh
# sandbox.sh <build dir> <command> [args...]
# Runs the command in private mount and network namespaces: the build's test
# CA is trusted there only (the host's trust store is never changed), the
# loopback is its own (fixed test ports meet no other run's, and nothing can
# leave the machine), and a persistent wineserver for the build's private
# prefix serves it and is stopped afterwards.
set -eu
BUILD="$1"
shift
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
export KESTROVA_BUILD_DIR="$BUILD" KESTROVA_WINEPREFIX="$BUILD/wineprefix"
"$ROOT/scripts/testing/prepare-wine.sh" "$BUILD"
"$ROOT/scripts/testing/make-test-certs.sh" "$BUILD/tls"

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo -E"; fi
exec $SUDO unshare -m -n sh -c '
  set -eu
  ip link set lo up
  mount --bind "$KESTROVA_BUILD_DIR/tls/trusted-bundle.pem" /etc/ssl/certs/ca-certificates.crt
  export WINEPREFIX="$KESTROVA_WINEPREFIX" WINEDEBUG=-all KESTROVA_SANDBOX=1
  wineserver -k 2>/dev/null || true
  wineserver -p
  # The first Wine program of a session starts Wine'"'"'s background services;
  # start them here so they do not hold a test'"'"'s output pipes open.
  wine wineboot >/dev/null 2>&1 </dev/null
  status=0
  "$@" || status=$?
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  exit $status
' sandbox "$@"
