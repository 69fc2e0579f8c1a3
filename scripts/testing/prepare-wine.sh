#!/bin/sh
# Creates the private Wine prefix once, and the drive letters tests use:
# D: to Y: each map to a folder of their own under <build>/drives.
set -eu
BUILD="$1"
export WINEPREFIX="${KESTROVA_WINEPREFIX:-$BUILD/wineprefix}" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i >/dev/null 2>&1
  wineserver -w
fi
for l in d e f g h i j k l m n o p q r s t u v w x y; do
  mkdir -p "$BUILD/drives/$l"
  ln -sfn "$BUILD/drives/$l" "$WINEPREFIX/dosdevices/$l:"
done
