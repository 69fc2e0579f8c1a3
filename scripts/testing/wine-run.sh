#!/bin/sh
# Runs a Windows program under Wine in the project's private prefix, never the
# user's own. KESTROVA_WINEPREFIX is set by the test scripts; without it the
# prefix lives in the build tree next to this run's binaries.
if [ -z "$KESTROVA_WINEPREFIX" ]; then
  KESTROVA_WINEPREFIX="$(cd "$(dirname "$0")/../.." && pwd)/build/wineprefix"
fi
case "$KESTROVA_WINEPREFIX" in /*) ;; *) KESTROVA_WINEPREFIX="$(pwd)/$KESTROVA_WINEPREFIX" ;; esac
export WINEPREFIX="$KESTROVA_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
