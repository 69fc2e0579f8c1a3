#!/bin/sh
# link-at-epoch.sh <epoch file> <link command...>
# ld writes SOURCE_DATE_EPOCH into the PE header instead of the clock.
SOURCE_DATE_EPOCH="$(cat "$1")"
export SOURCE_DATE_EPOCH
shift
exec "$@"
