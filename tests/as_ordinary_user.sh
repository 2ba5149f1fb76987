#!/usr/bin/env bash
# as_ordinary_user.sh TEST_PROGRAM ARGUMENT...: runs a test program as an ordinary user. Root
# reads every file whatever its permissions, so a test of a file that can't be read means
# nothing as root, and CI runs as root. As root, the program is copied into a folder of its own
# (the build folder may be one that other users can't enter) and run as nobody with setpriv;
# as anyone else, it runs as it is.
set -euo pipefail

program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$program" "$scratch/"
mkdir -m 700 "$scratch/runtime"
chown -R nobody:nogroup "$scratch"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$scratch" TMPDIR="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" \
    "$scratch/$(basename "$program")" "$@"
