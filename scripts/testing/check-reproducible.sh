#!/bin/sh
# check-reproducible.sh [work dir]
# Builds the release preset (executable, archive, checksums) twice from this
# tree's files, in two folders of different depth, at least a minute apart,
# under different time zones and locales, then compares the SHA-256 of what
# lands in dist/. Exits 1 on any difference. SOURCE_DATE_EPOCH, when set,
# wins over the commit's time.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="${1:-$ROOT/build/reproducible}"
# The copies carry no history: both take the epoch from this checkout.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH
rm -rf "$WORK"
A="$WORK/a"
B="$WORK/second/copy-b"

build() {  # folder TZ LC_ALL
  mkdir -p "$1"
  (cd "$ROOT" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$ROOT" && tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$1"
  (cd "$1" && TZ="$2" LC_ALL="$3" cmake --preset release >/dev/null &&
    TZ="$2" LC_ALL="$3" cmake --build --preset release -j"$(nproc)" --target release_archive >/dev/null)
}

started=$(date +%s)
build "$A" UTC C
wait_left=$((started + 61 - $(date +%s)))
[ "$wait_left" -gt 0 ] && sleep "$wait_left"
build "$B" Asia/Shanghai C.UTF-8

(cd "$A/dist" && sha256sum -- *.exe *.zip SHA256SUMS) > "$WORK/a.sha256"
(cd "$B/dist" && sha256sum -- *.exe *.zip SHA256SUMS) > "$WORK/b.sha256"
cat "$WORK/a.sha256"
if ! diff "$WORK/a.sha256" "$WORK/b.sha256" >/dev/null; then
  echo "NOT reproducible: $A/dist and $B/dist differ" >&2
  diff "$WORK/a.sha256" "$WORK/b.sha256" >&2 || true
  exit 1
fi
echo "reproducible: two builds in two folders give the same SHA-256 (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
