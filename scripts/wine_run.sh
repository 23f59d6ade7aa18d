#!/usr/bin/env bash
# Runs one Windows program under Wine with the build's own prefix
# (WINEPREFIX, set by scripts/windows_build.sh; a folder under the build
# otherwise), so no run depends on a prefix left in the home folder.
set -euo pipefail
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
