# Shared by scripts/run and scripts/test.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BRENVO_BUILD_DIR:-$ROOT/build}"

# The compiler cache (Debian's ccache), where installed, for every build
# folder of every script. Its folder is outside the clone (ccache's own
# default, or BRENVO_CCACHE_DIR), and paths are taken relative to the clone
# and the working folder is left out of the key, so another clone of the same
# sources reuses what this one compiled.
CCACHE_LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-25G}"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  # The compilers' own dependency lists stand in for a preprocessor pass on
  # every miss, a tenth of an empty cache's build. It needs commands without
  # a clone's own paths (see Qt6::Test in CMakeLists.txt).
  export CCACHE_DEPEND=1
  if [ -n "${BRENVO_CCACHE_DIR:-}" ]; then export CCACHE_DIR="$BRENVO_CCACHE_DIR"; fi
  CCACHE_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The test command (scripts/test) fails on a warning in the project's own
# code, in every build folder it makes; scripts/run leaves the folder's choice
# as it is (off in a new one), so that a compiler that warns where ours does
# not still builds the program.
STRICT_WARNINGS=()
if [ "${BRENVO_WARNINGS_AS_ERRORS:-}" = 1 ]; then STRICT_WARNINGS=(-DBRENVO_WARNINGS_AS_ERRORS=ON); fi

# Every build folder: the optimised build with line tables only (-g1).
# Backtraces and test failures keep their files and lines, and the build
# folders take about half the space they take with full debug information.
RELWITHDEBINFO=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
WIN_BUILD_DIR="${BRENVO_WIN_BUILD_DIR:-$ROOT/build-win}"

# Jobs at a time for builds and test runs: every core, or BRENVO_JOBS, where
# the machine is shared with other work.
JOBS="${BRENVO_JOBS:-$(nproc)}"

# The Xvfb screen of xvfb-run: the first free number, or the one
# BRENVO_X_DISPLAY names, for runs side by side that must not share a screen.
XVFB_SCREEN=(-a)
if [ -n "${BRENVO_X_DISPLAY:-}" ]; then XVFB_SCREEN=(-n "${BRENVO_X_DISPLAY#:}"); fi
# xvfb_run ARGS...: xvfb-run on that screen. A named screen that was just
# closed keeps its lock file until its server is gone: one run after another
# on it waits for that (up to 10 s) instead of failing to start its server.
xvfb_run() {
  if [ -n "${BRENVO_X_DISPLAY:-}" ]; then
    local lock="/tmp/.X${BRENVO_X_DISPLAY#:}-lock" i
    for i in $(seq 100); do [ -e "$lock" ] || break; sleep 0.1; done
  fi
  xvfb-run "${XVFB_SCREEN[@]}" "$@"
}

# configure_windows [cmake options...]: the Windows build folder, configured
# alike by the platform layer's build and by the window's, so that neither
# makes the other compile again.
configure_windows() {
  cmake -S "$ROOT" -B "$WIN_BUILD_DIR" -G Ninja "${RELWITHDEBINFO[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" "${CCACHE_LAUNCHER[@]}" "${STRICT_WARNINGS[@]}" "$@" >/dev/null
}

# build_dir DIR [cmake --build options...]: Qt's code generators (the QML
# compiler among them) write their output in hash order, so with a fixed hash
# seed another clone gets the same files and the cache can serve their objects.
build_dir() {
  local dir="$1"
  shift
  QT_HASH_SEED=0 cmake --build "$dir" --parallel "$JOBS" "$@"
}

# configure_and_build [cmake --build options...]: configures build/ and
# builds it whole, or only the targets the options name (scripts/run: the
# program, its helper tools and the sample profile).
configure_and_build() {
  bash "$ROOT/scripts/deps.sh"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja "${RELWITHDEBINFO[@]}" "${CCACHE_LAUNCHER[@]}" "${STRICT_WARNINGS[@]}"
  build_dir "$BUILD_DIR" "$@"
}
