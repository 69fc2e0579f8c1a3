#!/bin/sh
# make-wine10-root.sh <root>: a Debian 13 root holding Wine 10, made once and
# kept. Debian 12's Wine 8.0 lacks ProcessPrng (bcryptprimitives.dll), which
# every current Rust program, uv among them, needs before main.
# Debian's packages only, by name; a root is complete when <root>/.complete
# exists, and an interrupted run starts over.
set -eu
ROOT_DIR="$1"
[ -f "$ROOT_DIR/.complete" ] && exit 0
PARTIAL="$ROOT_DIR.partial"
rm -rf "$PARTIAL"
mkdir -p "$(dirname "$ROOT_DIR")"
echo "making a Debian 13 root with Wine 10 in $ROOT_DIR (a few minutes, once)" >&2
debootstrap --variant=minbase trixie "$PARTIAL" http://deb.debian.org/debian >"$PARTIAL.log" 2>&1 ||
  { echo "debootstrap failed; see $PARTIAL.log" >&2; exit 1; }
cp /etc/resolv.conf /etc/hosts "$PARTIAL/etc/"
mount --bind /proc "$PARTIAL/proc"
status=0
chroot "$PARTIAL" sh -c 'export DEBIAN_FRONTEND=noninteractive; apt-get update -qq &&
  apt-get install -y -qq --no-install-recommends wine64 wine ca-certificates' >>"$PARTIAL.log" 2>&1 || status=$?
umount "$PARTIAL/proc"
[ $status -eq 0 ] || { echo "apt-get in the Debian 13 root failed; see $PARTIAL.log" >&2; exit 1; }
chroot "$PARTIAL" apt-get clean
rm -rf "$ROOT_DIR"
mv "$PARTIAL" "$ROOT_DIR"
mv "$PARTIAL.log" "$ROOT_DIR.log"
touch "$ROOT_DIR/.complete"
