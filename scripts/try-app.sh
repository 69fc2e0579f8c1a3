#!/bin/sh
# try-app.sh <build folder>
# Tries the application of a configured build folder before it ships: builds
# its loopback twin (same identifier, name, module and failure notice
# setting, loopback hosts) in the test tree (KESTROVA_BUILD_DIR, default
# build/demo) and shows its first and second start under Wine against local
# stand-ins, with the application's files as the build ships them, in the
# private namespaces of sandbox.sh.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 <build folder>   (a folder configured with cmake --preset release -B <folder> ...)" >&2
  exit 2
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
exec python3 "$ROOT/scripts/commands/try_app.py" "$1"
