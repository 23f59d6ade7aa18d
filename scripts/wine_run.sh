#!/usr/bin/env bash
# Runs one Windows program under Wine with the build's own prefix
# (WINEPREFIX, set by scripts/windows_build.sh; a folder under the build
# otherwise), so no run depends on a prefix left in the home folder.
set -euo pipefail
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Debian's Wine loader is a program at a fixed address (0x7d000000) without
# the preloader that reserves Wine's own ranges first, and the kernel puts a
# program's break at a random place up to 1 GiB above it: now and then (about
# one start in a few thousand here) on the page where Wine maps every
# process's shared data, 0x7ffe0000. That process then fails to start
# ("failed to map the shared user data", ERROR_INTERNAL_ERROR to its parent),
# or, when it is the console host of a hidden start, the program gets no
# console. With the layout fixed the break follows the loader directly.
exec setarch "$(uname -m)" --addr-no-randomize wine "$@"
