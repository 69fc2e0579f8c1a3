#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing,
# then what the real-uv tests fetch once (scripts/commands/fetch-test-deps.sh).
set -eu
PACKAGES="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 libgnutls30 cmake make googletest python3 openssl util-linux mount iproute2 procps curl unzip coreutils git tzdata osslsigncode clang-19 libclang-rt-19-dev llvm-19 zlib1g-dev zip libarchive-tools python3-packaging ca-certificates nsis python3-pip debootstrap"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  echo "installing:$missing" >&2
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
fi
# Real uv for the tests: its wheel and the locked wheels from PyPI, and Wine 10.
"$(dirname "$0")/fetch-test-deps.sh"
