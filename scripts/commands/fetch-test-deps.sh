#!/bin/sh
# What the real-uv tests fetch once, into KESTROVA_CACHE_DIR (default
# $XDG_CACHE_HOME/kestrova, else ~/.cache/kestrova): the wheels of
# tests/fixtures/real_uv/wheels.txt from PyPI, each checked against the
# SHA-256 written there, and the Debian 13 root with Wine 10
# (scripts/commands/make-wine10-root.sh). Nothing is fetched when all is there.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
CACHE="${KESTROVA_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrova}"
LIST="$ROOT/tests/fixtures/real_uv/wheels.txt"
mkdir -p "$CACHE/wheels"
have_all=1
for file in uv-0.11.28-py3-none-win_amd64.whl idna-3.10-py3-none-any.whl six-1.17.0-py2.py3-none-any.whl; do
  [ -f "$CACHE/wheels/$file" ] || have_all=0
done
if [ $have_all -eq 0 ]; then
  echo "fetching from PyPI: uv 0.11.28 (win_amd64), idna 3.10, six 1.17.0 (tests/fixtures/real_uv/wheels.txt)" >&2
  python3 -m pip download --quiet --disable-pip-version-check --no-deps --only-binary :all: \
      --platform win_amd64 --python-version 3.13 --require-hashes -r "$LIST" -d "$CACHE/wheels" || {
    echo "cannot fetch uv 0.11.28 (win_amd64), idna 3.10 and six 1.17.0 from PyPI with the hashes of $LIST;" \
         "the registry did not answer or served other files" >&2
    exit 1; }
fi
# pip checked the downloads; this checks what an earlier run left.
(cd "$CACHE/wheels" && python3 - "$LIST" <<'PY'
import hashlib, re, sys
pins = re.findall(r"^([\w.-]+)==([\w.]+) \\\n\s+--hash=sha256:([0-9a-f]{64})", open(sys.argv[1]).read(), re.M)
import glob
for name, version, digest in pins:
    files = glob.glob(f"{name}-{version}-*.whl")
    if len(files) != 1 or hashlib.sha256(open(files[0], "rb").read()).hexdigest() != digest:
        sys.exit(f"{name} {version}: the cached wheel does not match its hash; delete it and run again")
PY
)
"$ROOT/scripts/commands/make-wine10-root.sh" "$CACHE/debian13-wine10"
