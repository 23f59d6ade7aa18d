#!/usr/bin/env bash
# The junk walk under Wine on a folder with another file system mounted in
# it, which Wine shows as a mount-point reparse point, as Windows shows a
# volume mounted on a folder. The mount is made in a private mount namespace
# (so it reaches nothing outside this run), with a Wine prefix of its own
# beside the test program, whose server runs inside that namespace.
#
#   tests/wine/mount_point_test.sh build-win/unit_tests.exe
#
# Exits 77 (skipped) where no private mount namespace can be had.
set -euo pipefail
exe="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
if ! unshare -m --propagation private true 2>/dev/null; then
  echo "skipped: no private mount namespace here (unshare -m refused; it needs root or a user namespace)"
  exit 77
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/brenvo-mount.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/junk/usb"
printf '%s' "own junk" >"$work/junk/own.tmp"
prefix="${BRENVO_MOUNT_TEST_PREFIX:-$(dirname "$exe")/wineprefix-mount}"
mkdir -p "$prefix"

prefix_tools="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/wine_prefix.sh"
unshare -m --propagation private bash -s -- "$work" "$exe" "$prefix" "$prefix_tools" <<'INSIDE'
set -euo pipefail
work="$1" exe="$2"
export WINEPREFIX="$3" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$4"
mount -t tmpfs brenvo-usb "$work/junk/usb"
printf '%s' "on the mounted volume" >"$work/junk/usb/file.bin"
trap 'wineserver -k 2>/dev/null || true' EXIT
# The prefix's user folders become its own before the program runs.
wine_prefix_init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
junk="Z:${work//\//\\}\\junk"
BRENVO_TEST_MOUNTED_JUNK="$junk" wine "$exe" --gtest_filter=JunkEngineTest.MountedFoldersBelowALocationAreNeverEntered
# The volume's file is still there, as the program found it.
[ "$(cat "$work/junk/usb/file.bin")" = "on the mounted volume" ] || { echo "the mounted volume's file changed" >&2; exit 1; }
INSIDE
