#!/usr/bin/env bash
# The Windows window: brenvo.exe cross-built with Qt for Windows into
# build-win/app/ (the folder a Windows user copies; nothing else is needed),
# then started under Wine and driven through its window
# (tests/wine/brenvo_exe_test.sh; screenshots in build-win/wine-window-test/).
# Qt for Windows comes from scripts/windows_qt.sh: a finished build of the
# stamp it would make, or an archive of that stamp in ../shared/windows-qt/.
# Without either the stage says so in one line and passes, since building
# Qt takes far longer than every other stage; BRENVO_WINDOWS_APP=1 builds
# Qt first.
#   scripts/windows_app.sh            build, then the test under Wine
#   scripts/windows_app.sh --build    the build only
#   scripts/windows_app.sh --test     the test of a build only
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
QT_DIR="$(bash "$ROOT/scripts/windows_qt.sh" --where)"
# scripts/windows_qt.sh from nothing took 45 min with 6 jobs; its default
# of 4 makes that about 65.
QT_BUILD_MINUTES=65
build=1 test=1
case "${1:-}" in
  --build) test=0 ;;
  --test) build=0 ;;
esac

if [ "${BRENVO_WINDOWS_APP:-}" = 1 ]; then
  bash "$ROOT/scripts/windows_qt.sh"
elif ! bash "$ROOT/scripts/windows_qt.sh" --unpack; then
  # (said once: by the build)
  [ "$build" = 0 ] || echo "== Windows window skipped: no Qt for Windows at $QT_DIR; scripts/windows_qt.sh builds it in about $QT_BUILD_MINUTES min"
  exit 0
fi

if [ "$build" = 1 ]; then
  echo "== the Windows window (brenvo.exe)"
  configure_windows -DBRENVO_QT_WIN="$QT_DIR"
  build_dir "$WIN_BUILD_DIR" --target brenvo exe_resources_check fake_uninstaller
  echo "brenvo.exe: $(du -h "$WIN_BUILD_DIR/app/brenvo.exe" | cut -f1); the program folder $WIN_BUILD_DIR/app: $(du -sh "$WIN_BUILD_DIR/app" | cut -f1)"
fi
[ "$test" = 1 ] || exit 0

# brenvo.exe under Wine, driven through its window from outside.
bash "$ROOT/tests/wine/brenvo_exe_test.sh" "$WIN_BUILD_DIR/app/brenvo.exe" "$WIN_BUILD_DIR/wine-window-test"
