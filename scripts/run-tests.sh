#!/bin/sh
# Runs CTest under Wine in a private prefix, inside private mount and network
# namespaces: the test CA is trusted there only (the host's trust store is
# never changed), and the run has a loopback of its own, so its fixed test
# ports meet no other run's and nothing can leave the machine.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${KESTROVA_BUILD_DIR:-$ROOT/build/test}"
export KESTROVA_WINEPREFIX="$BUILD/wineprefix"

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
  # The first Wine program of a session starts Wine'"'"'s background services;
  # start them here so they do not hold a test'"'"'s output pipes open.
  wine wineboot >/dev/null 2>&1 </dev/null
  cd "$1"
  status=0
  shift
  ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status
' run-tests "$BUILD" "$@"
