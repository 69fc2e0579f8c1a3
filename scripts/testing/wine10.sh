#!/bin/sh
# wine10.sh <command> [args...]: runs a command (wine, wineserver, ...) in the
# Debian 13 root that holds Wine 10 (scripts/commands/make-wine10-root.sh), with the
# build's Wine 10 prefix; `wine10.sh wine <program.exe> ...` runs a Windows
# program there. Meant for the test sandbox: it shares the caller's network
# namespace, and a mount namespace of its own binds /tmp, /proc, /dev, the
# source and build trees at their own paths, the sandbox's CA bundle (the
# test CA trusted) and its /etc/hosts into the root. The prefix maps D: to Y:
# to the same folders under <build>/drives as the Wine 8 prefix does, and is
# made on first use.
set -eu
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${KESTROVA_BUILD_DIR:-$SOURCE/build/test}"
CACHE="${KESTROVA_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrova}"
W10_ROOT="${KESTROVA_WINE10_ROOT:-$CACHE/debian13-wine10}"
W10_PREFIX="${KESTROVA_WINE10_PREFIX:-$BUILD/wine10/prefix}"
[ -x "$W10_ROOT/usr/bin/wine" ] || {
  echo "wine10.sh: no Wine 10 root at $W10_ROOT; run scripts/commands/install-deps.sh" >&2; exit 2; }
export W10_ROOT W10_PREFIX SOURCE BUILD
export WINEPREFIX="$W10_PREFIX" WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Without a runtime folder Wine 10's Wayland driver says so on stderr.
export XDG_RUNTIME_DIR="$BUILD/wine10/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
exec unshare -m sh -c '
  set -eu
  bind() {  # bind <host path> <path inside the root> [rbind]
    if [ -d "$1" ]; then mkdir -p "$W10_ROOT$2"
    elif [ ! -e "$W10_ROOT$2" ]; then mkdir -p "$(dirname "$W10_ROOT$2")"; : >"$W10_ROOT$2"; fi
    mount ${3:---bind} "$1" "$W10_ROOT$2"
  }
  bind /tmp /tmp --rbind
  bind /proc /proc
  bind /dev /dev --rbind
  bind "$SOURCE" "$SOURCE"
  bind "$BUILD" "$BUILD" --rbind
  bind /etc/ssl/certs/ca-certificates.crt /etc/ssl/certs/ca-certificates.crt
  bind /etc/hosts /etc/hosts
  here="$(pwd)"
  exec chroot "$W10_ROOT" sh -c '"'"'
    set -eu
    cd "$1" 2>/dev/null || cd /
    shift
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$(dirname "$WINEPREFIX")"
      (flock 9
       if [ ! -f "$WINEPREFIX/system.reg" ]; then
         wine wineboot -i >/dev/null 2>&1 </dev/null
         wineserver -w
       fi) 9>"$WINEPREFIX.lock"
    fi
    for l in d e f g h i j k l m n o p q r s t u v w x y; do
      [ -L "$WINEPREFIX/dosdevices/$l:" ] || { mkdir -p "$BUILD/drives/$l"; ln -sfn "$BUILD/drives/$l" "$WINEPREFIX/dosdevices/$l:"; }
    done
    exec "$@"
  '"'"' wine10 "$here" "$@"
' wine10 "$@"
