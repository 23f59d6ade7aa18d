#!/usr/bin/env bash
# Cross-builds the Windows platform layer and its tests with mingw-w64 and
# runs the tests under Wine, in a fresh Wine prefix under the build folder
# and in a network that holds only loopback (scripts/loopback_only.sh).
# A Wine that cannot start fails the run.
#   scripts/windows_build.sh [ctest arguments...]           both
#   scripts/windows_build.sh --build                        the build only
#   scripts/windows_build.sh --tests [ctest arguments...]   the tests of a build
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$ROOT/scripts/wine_prefix.sh"
build=1 tests=1
case "${1:-}" in
  --build) tests=0; shift ;;
  --tests) build=0; shift ;;
  # (--tests again, from inside the network scripts/loopback_only.sh made)
  --loopback-tests) build=0; loopback=1; shift ;;
esac

if [ "$build" = 1 ]; then
  bash "$ROOT/scripts/deps.sh"
  configure_windows
  build_dir "$WIN_BUILD_DIR"
fi
[ "$tests" = 1 ] || exit 0
# The tests, and the Wine server they share, inside the loopback-only network,
# with the kernel's address layout fixed (see scripts/wine_run.sh), which
# every program started below takes over.
[ "${loopback:-}" = 1 ] || exec setarch "$(uname -m)" --addr-no-randomize \
  bash "$ROOT/scripts/loopback_only.sh" bash "${BASH_SOURCE[0]}" --loopback-tests "$@"

export WINEPREFIX="$WIN_BUILD_DIR/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for every test program of the run; it goes when the run ends.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine_prefix_init >"$WIN_BUILD_DIR/wineboot.log" 2>&1 || {
  cat "$WIN_BUILD_DIR/wineboot.log" >&2
  echo "Wine could not set up its prefix" >&2
  exit 1
}
# No X server: windows are made on Wine's null display driver. The desktop
# process reads the choice when it starts, so the server (and with it the
# desktop that found no driver during the set-up) starts again.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$WIN_BUILD_DIR/wineboot.log" 2>&1
wineserver -k
wineserver -w
wineserver -p
wineboot >>"$WIN_BUILD_DIR/wineboot.log" 2>&1
# The desktop process is started by the first program that needs it, as its
# child, and so holds that program's output open; the server closes the
# desktop whenever no program uses it. Started by a test, it kept the test's
# output pipe open for as long as other tests kept the desktop busy, and
# ctest saw a finished test time out. So a program of this script's own
# holds the desktop for the whole run, its output in a log.
wine notepad.exe >"$WIN_BUILD_DIR/desktop.log" 2>&1 &
desktop_up() {
  local pid
  for pid in $(pgrep -f 'explorer.exe /desktop'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
for _ in $(seq 300); do desktop_up && break; sleep 0.1; done
desktop_up || { echo "Wine's desktop did not come up within 30 s" >&2; exit 1; }
cd "$WIN_BUILD_DIR"
rc=0
ctest --output-on-failure --parallel "$JOBS" --timeout 300 "$@" || rc=$?
if links="$(wine_prefix_links_out)" && [ -n "$links" ]; then
  echo "the prefix's user folders lead out of it:" >&2
  echo "$links" >&2
  rc=1
fi
exit "$rc"
