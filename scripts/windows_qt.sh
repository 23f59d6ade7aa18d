#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (static, mingw-w64 with POSIX threads) from
# Debian's source packages, with the host tools of the same version, into
# BRENVO_QT_WIN (default ~/.cache/brenvo/qt-win-<version>):
#   <dest>/host      Qt for this machine: the build tools only (no GUI)
#   <dest>/win       Qt for Windows: qtbase + qtdeclarative, static
#   <dest>/brenvo-qt-stamp   version and configuration of the build
# A finished build whose stamp matches is reused; a changed one is rebuilt.
# An archive made by --pack that lies in ../shared/windows-qt/ beside the
# checkout and holds the stamp this script would build is unpacked instead
# of building.
#
#   scripts/windows_qt.sh             build (or reuse, or unpack) Qt for Windows
#   scripts/windows_qt.sh --check     exit 0 when a reusable build is present
#   scripts/windows_qt.sh --unpack    only unpack a matching archive of ../shared/windows-qt/
#   scripts/windows_qt.sh --where     print the folder the build is in (BRENVO_QT_WIN)
#   scripts/windows_qt.sh --stamp     print the stamp this script builds
#   scripts/windows_qt.sh --pack FILE write the finished build as one .tar.xz
#
# The sources come through an apt configuration of this script's own (a
# private sources list with deb-src entries for Debian's archive, private
# state and cache folders), so the machine's apt sources stay as they are.
# apt checks the signed Release file and each download against the Sources
# index; the script checks the tarballs again against the hashes pinned here.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

QT_VERSION=6.8.2
# Debian 12 serves the 6.4.2 tarball of qtbase but not of qtdeclarative, so
# the host's own Qt version cannot be built; Debian 13's 6.8.2 is served.
SUITE=trixie
BASE_ORIG="qt6-base_${QT_VERSION}+dfsg.orig.tar.xz"
BASE_SHA256=e0dddfea4dabb8ae4ad9224d674bef21cd101a6a5126fe988e3af69b251260b8
DECL_ORIG="qt6-declarative_${QT_VERSION}+dfsg.orig.tar.xz"
DECL_SHA256=1a1ba5ca63ce147ccf172736173af23d6fac4dc1bfdc5eb8fd61f1a5bde8c47a
# Debian 12's mingw-w64 10 lacks UI Automation interfaces that Qt 6.8's
# Windows platform plugin uses (screen readers); the four headers of
# mingw-w64 12 (Debian 13's mingw-w64-common, unpacked, never installed)
# are put ahead of the system's for the Qt build.
UIA_PACKAGE=mingw-w64-common
UIA_HEADERS=(uiautomation.h uiautomationclient.h uiautomationcore.h uiautomationcoreapi.h)

DEST="${BRENVO_QT_WIN:-$HOME/.cache/brenvo/qt-win-$QT_VERSION}"
WORK="${BRENVO_QT_WIN_WORK:-$DEST.work}"
JOBS="${BRENVO_QT_JOBS:-4}"
SHARED_DIR="$ROOT/../shared/windows-qt"
PATCH_DIR="$ROOT/scripts/windows_qt"

# The host tools: qtbase without GUI, then qtdeclarative's QML tools.
HOST_BASE_OPTS=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_UNITY_BUILD=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF
  -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_openssl=OFF
  # rcc must not compress with zstd: the Windows Qt has no zstd to read it.
  -DFEATURE_zstd=OFF
)
HOST_DECL_OPTS=(
  -DCMAKE_BUILD_TYPE=Release -DQT_UNITY_BUILD=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_qml_debug=OFF
)
# Qt for Windows, with what the program uses: Core, Gui, Widgets (the tray
# and its menu, QApplication), Network (the QML engine's network factory,
# which the program sets to refuse every request: no TLS backend needed),
# Qml, Quick with the software renderer, Controls (Basic and the Fusion
# style the program sets), Layouts, Shapes. Off, because nothing uses them:
# OpenGL (with the run-time choice of it, which Qt leaves on without it)
# and Vulkan (the software renderer draws the window),
# D-Bus, OpenSSL and Schannel, ICU (Windows' own locale support), SQL,
# the test library, Concurrent, printing, XML, JPEG/GIF, zstd, QML
# debugging and profiling, particles, the other Controls styles.
# mingw's gcc 12 crashes on -fstack-clash-protection, so it is off.
# Tablet events are off: Debian's tarball leaves out the Wintab header that
# the Windows platform plugin's tablet support is built from, and the
# program reads no pen input. Direct2D stays on although nothing draws with
# it: Qt 6.8.2's font database compiles neither with DirectWrite and without
# Direct2D nor without DirectWrite.
WIN_BASE_OPTS=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DQT_UNITY_BUILD=ON
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_dbus=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF
  -DFEATURE_icu=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_zstd=OFF
  -DFEATURE_stack_clash_protection=OFF -DFEATURE_tabletevent=OFF
)
# Qt for Windows is compiled with the stack protector, whose runtime
# (libssp) its static libraries do not name: every program linking them,
# qtdeclarative's tools and brenvo.exe among them, links it last.
WIN_DECL_OPTS=(
  -DCMAKE_BUILD_TYPE=Release -DQT_UNITY_BUILD=ON
  -DCMAKE_CXX_STANDARD_LIBRARIES=-lssp -DCMAKE_C_STANDARD_LIBRARIES=-lssp
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_qml_debug=OFF -DFEATURE_qml_profiler=OFF -DFEATURE_qml_preview=OFF
  -DFEATURE_quick_particles=OFF -DFEATURE_qml_xmllistmodel=OFF
  -DFEATURE_quickcontrols2_imagine=OFF -DFEATURE_quickcontrols2_material=OFF
  -DFEATURE_quickcontrols2_universal=OFF -DFEATURE_quickcontrols2_windows=OFF
  -DFEATURE_quickcontrols2_fluentwinui3=OFF -DFEATURE_quickcontrols2_macos=OFF
  -DFEATURE_quickcontrols2_ios=OFF
)

CXX_WIN=x86_64-w64-mingw32-g++-posix
CC_WIN=x86_64-w64-mingw32-gcc-posix

die() { echo "windows_qt: $*" >&2; exit 1; }

# What the build is made of; a build with another stamp is not reused.
stamp_text() {
  echo "qt $QT_VERSION"
  echo "source $BASE_ORIG $BASE_SHA256"
  echo "source $DECL_ORIG $DECL_SHA256"
  echo "uia $SUITE $UIA_PACKAGE ${UIA_HEADERS[*]}"
  echo "host-base ${HOST_BASE_OPTS[*]}"
  echo "host-decl ${HOST_DECL_OPTS[*]}"
  echo "win-base ${WIN_BASE_OPTS[*]}"
  echo "win-decl ${WIN_DECL_OPTS[*]}"
  echo "cxx-win $("$CXX_WIN" -dumpfullversion 2>/dev/null || echo missing)"
  echo "cxx-host $(g++ -dumpfullversion 2>/dev/null || echo missing)"
  echo "qsb $(dpkg-query -W -f='${Version}' qt6-shader-baker 2>/dev/null || echo missing)"
  if [ -d "$PATCH_DIR" ]; then
    (cd "$PATCH_DIR" && find . -type f -name '*.patch' | LC_ALL=C sort | xargs -r sha256sum) | sed 's/^/patch /'
  fi
}
stamp_hash() { stamp_text | sha256sum | cut -c1-16; }

build_present() {
  [ -f "$DEST/brenvo-qt-stamp" ] && [ "$(cat "$DEST/brenvo-qt-stamp")" = "$(stamp_text)" ] \
    && [ -f "$DEST/win/lib/cmake/Qt6Quick/Qt6QuickConfig.cmake" ] \
    && [ -f "$DEST/host/lib/cmake/Qt6QmlTools/Qt6QmlToolsConfig.cmake" ]
}

pack_name() { echo "qt-win-$QT_VERSION-$(stamp_hash).tar.xz"; }

# Unpacks an archive of ../shared/windows-qt/ whose stamp is the one this
# script builds. Returns 1 when there is none.
unpack_shared() {
  local f
  [ -d "$SHARED_DIR" ] || return 1
  for f in "$SHARED_DIR"/qt-win-*.tar.xz; do
    [ -f "$f" ] || continue
    # The stamp is the archive's first member, so this reads little.
    if [ "$(tar --occurrence=1 -xJOf "$f" qt-win/brenvo-qt-stamp 2>/dev/null)" = "$(stamp_text)" ]; then
      echo "== unpacking Qt for Windows from $f"
      rm -rf "$DEST.unpack"
      mkdir -p "$DEST.unpack"
      tar -C "$DEST.unpack" -xJf "$f"
      rm -rf "$DEST"
      mv "$DEST.unpack/qt-win" "$DEST"
      rmdir "$DEST.unpack"
      build_present || die "$f does not hold a whole build"
      # The host tools must load this Qt's libraries, not the system's.
      local says
      says="$("$DEST/host/bin/qtpaths" --qt-version 2>&1 | tail -n 1)"
      if [ "$says" != "$QT_VERSION" ]; then
        rm -rf "$DEST"
        die "the host tools unpacked from $f do not run: $says"
      fi
      return 0
    fi
  done
  return 1
}

case "${1:-}" in
  --stamp) stamp_text; exit 0 ;;
  --where) echo "$DEST"; exit 0 ;;
  --check) build_present; exit $? ;;
  --unpack) build_present || unpack_shared; exit $? ;;
  --pack)
    [ -n "${2:-}" ] || die "--pack needs a file name"
    build_present || die "no finished build with this script's stamp at $DEST"
    out="$(realpath -m "$2")"
    # One tar stream, the stamp as its first member (see unpack_shared). The
    # folder is prefixed to member names only: a prefixed symbolic link target
    # (libQt6Core.so.6 -> qt-win/libQt6Core.so.6.8.2) would leave the host
    # tools loading the system's older Qt.
    (cd "$DEST" && tar -cf - --transform='s|^|qt-win/|S' brenvo-qt-stamp host win) \
      | xz -T"$JOBS" -6 >"$out.part"
    mv "$out.part" "$out"
    ls -l "$out"
    exit 0
    ;;
  "") ;;
  *) die "unknown argument: $1" ;;
esac

if build_present; then
  echo "== Qt for Windows $QT_VERSION at $DEST is up to date"
  exit 0
fi
if unpack_shared; then
  echo "== Qt for Windows $QT_VERSION unpacked to $DEST"
  exit 0
fi

start_all=$(date +%s)
log_step() { echo "== $(date +%H:%M:%S) $*"; }

# Tools this build needs from Debian 12 itself: the mingw-w64 compilers
# and Debian 12's shader baker (qtdeclarative 6.8's build calls qsb; the
# software renderer never reads the baked shaders, and Debian serves no
# qtshadertools 6.8 tarball).
need=()
for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
         qt6-shader-baker qt6-shadertools-dev cmake ninja-build xz-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if ((${#need[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
fi

mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"

# --- sources, through a private apt configuration -------------------------
APT_DIR="$WORK/apt"
mkdir -p "$APT_DIR/etc/preferences.d" "$APT_DIR/etc/apt.conf.d" \
  "$APT_DIR/state/lists/partial" "$APT_DIR/cache/archives/partial" "$WORK/downloads"
cat >"$APT_DIR/etc/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $SUITE main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $SUITE main
EOF
APT_OPTS=(
  -o "Dir::Etc::sourcelist=$APT_DIR/etc/sources.list" -o "Dir::Etc::sourceparts=-"
  -o "Dir::Etc::preferences=$APT_DIR/etc/preferences" -o "Dir::Etc::preferencesparts=$APT_DIR/etc/preferences.d"
  -o "Dir::Etc::parts=$APT_DIR/etc/apt.conf.d"
  -o "Dir::State=$APT_DIR/state" -o "Dir::Cache=$APT_DIR/cache"
  -o "Dir::State::status=/var/lib/dpkg/status" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)" -o "Acquire::Languages=none"
)

# The orig tarball's SHA-256 as the signed Sources index gives it.
index_sha256() {
  apt-cache "${APT_OPTS[@]}" showsrc "$1" 2>/dev/null | awk -v f="$2" '
    /^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
    on && $3 == f { print $1; exit }'
}

fetch_orig() { # package orig-file pinned-sha256
  local pkg="$1" file="$2" pinned="$3" idx
  if [ -f "$WORK/downloads/$file" ] && echo "$pinned  $WORK/downloads/$file" | sha256sum -c --status; then
    return 0
  fi
  idx="$(index_sha256 "$pkg" "$file")"
  [ -n "$idx" ] || die "$file is not in the Sources index of $SUITE"
  [ "$idx" = "$pinned" ] || die "$file: the signed index says $idx, this script pins $pinned"
  # apt-get source checks each file against the index; Debian's archive
  # here serves some packages' tarballs without their .dsc, so only the
  # tarball is required to come.
  (cd "$WORK/downloads" && apt-get "${APT_OPTS[@]}" source --download-only -q "$pkg/$SUITE" >"$WORK/downloads/$pkg.log" 2>&1) || true
  [ -f "$WORK/downloads/$file" ] || { cat "$WORK/downloads/$pkg.log" >&2; die "$file did not download"; }
  echo "$pinned  $WORK/downloads/$file" | sha256sum -c --status || die "$file does not match its signed hash"
}

t0=$(date +%s)
log_step "fetching sources ($SUITE) into $WORK/downloads"
apt-get "${APT_OPTS[@]}" update -q >"$WORK/apt-update.log" 2>&1 || { cat "$WORK/apt-update.log" >&2; die "apt-get update failed"; }
fetch_orig qt6-base "$BASE_ORIG" "$BASE_SHA256"
fetch_orig qt6-declarative "$DECL_ORIG" "$DECL_SHA256"
UIA_DIR="$WORK/uia-include"
if [ ! -f "$UIA_DIR/${UIA_HEADERS[0]}" ]; then
  rm -rf "$WORK/uia-deb" && mkdir -p "$WORK/uia-deb"
  # apt-get download checks the package against the signed Packages index.
  (cd "$WORK/uia-deb" && apt-get "${APT_OPTS[@]}" download -q "$UIA_PACKAGE/$SUITE" >/dev/null)
  deb=("$WORK"/uia-deb/*.deb)
  mkdir -p "$WORK/uia-deb/x" "$UIA_DIR"
  dpkg-deb -x "${deb[0]}" "$WORK/uia-deb/x"
  for h in "${UIA_HEADERS[@]}"; do
    cp "$WORK/uia-deb/x/usr/share/mingw-w64/include/$h" "$UIA_DIR/$h"
  done
  rm -rf "$WORK/uia-deb"
fi

SRC="$WORK/src"
unpack() { # tarball dir
  if [ ! -f "$SRC/$2/.brenvo-unpacked" ]; then
    rm -rf "${SRC:?}/$2"
    mkdir -p "$SRC"
    tar -C "$SRC" -xJf "$WORK/downloads/$1"
    local p
    for p in "$PATCH_DIR/${2%%-*}"-*.patch; do
      [ -f "$p" ] || continue
      patch -d "$SRC/$2" -p1 --forward <"$p"
    done
    touch "$SRC/$2/.brenvo-unpacked"
  fi
}
unpack "$BASE_ORIG" "qtbase-everywhere-src-$QT_VERSION"
unpack "$DECL_ORIG" "qtdeclarative-everywhere-src-$QT_VERSION"
log_step "sources ready ($(( $(date +%s) - t0 )) s)"

# The build installs into $DEST itself (Qt's installed paths are those it
# was configured with); the stamp is written last, so a partial build is
# never taken for a finished one, and one of another stamp starts over.
STEPS="$WORK/steps"
if [ "$(cat "$STEPS/stamp" 2>/dev/null)" != "$(stamp_text)" ]; then
  rm -rf "$DEST" "$STEPS" "$WORK/build"
fi
rm -f "$DEST/brenvo-qt-stamp"
mkdir -p "$DEST" "$STEPS"
stamp_text >"$STEPS/stamp"
STAGE="$DEST"
HOST="$STAGE/host"
WIN="$STAGE/win"

# qtdeclarative's build looks for the shader tool of its own version; this
# presents Debian 12's qsb under that version.
shader_shim() {
  local d="$HOST/lib/cmake/Qt6ShaderToolsTools"
  mkdir -p "$d"
  cat >"$d/Qt6ShaderToolsToolsConfig.cmake" <<'EOF'
# Debian 12's shader baker (qt6-shader-baker) stands in for the shader tool.
include("/usr/lib/x86_64-linux-gnu/cmake/Qt6ShaderToolsTools/Qt6ShaderToolsToolsConfig.cmake")
EOF
  cat >"$d/Qt6ShaderToolsToolsConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$QT_VERSION")
set(PACKAGE_VERSION_COMPATIBLE TRUE)
set(PACKAGE_VERSION_EXACT TRUE)
EOF
}

cat >"$WORK/mingw-toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $CC_WIN)
set(CMAKE_CXX_COMPILER $CXX_WIN)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $WIN)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_C_FLAGS_INIT "-I$UIA_DIR")
set(CMAKE_CXX_FLAGS_INIT "-I$UIA_DIR")
EOF

# A step interrupted midway goes on where it stopped when it is run again
# with the same configuration; the compiler cache keeps a rebuild short.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
step() { # name source-dir cmake-args...
  local name="$1" src="$2"; shift 2
  [ -f "$STEPS/$name.done" ] && { log_step "$name: done before"; return 0; }
  local b="$WORK/build/$name" t=$(date +%s) args
  args="$(printf '%s\n' "$src" "$@" "${launcher[@]}")"
  if [ ! -f "$b/build.ninja" ] || [ "$(cat "$b/.brenvo-args" 2>/dev/null)" != "$args" ]; then
    log_step "$name: configuring"
    rm -rf "$b" && mkdir -p "$b"
    cmake -S "$src" -B "$b" -G Ninja "${launcher[@]}" "$@" >"$WORK/$name.configure.log" 2>&1 \
      || { tail -40 "$WORK/$name.configure.log" >&2; die "$name: configure failed (log: $WORK/$name.configure.log)"; }
    printf '%s' "$args" >"$b/.brenvo-args"
  fi
  log_step "$name: building"
  nice -n 15 cmake --build "$b" --parallel "$JOBS" >>"$WORK/$name.build.log" 2>&1 \
    || { grep -m20 -B2 -A8 'error' "$WORK/$name.build.log" >&2 || tail -40 "$WORK/$name.build.log" >&2; die "$name: build failed (log: $WORK/$name.build.log)"; }
  cmake --install "$b" >"$WORK/$name.install.log" 2>&1 || die "$name: install failed"
  rm -rf "$b"
  echo "$(( $(date +%s) - t )) s" >"$STEPS/$name.done"
  log_step "$name: done in $(( ($(date +%s) - t) / 60 )) min"
}

BASE_SRC="$SRC/qtbase-everywhere-src-$QT_VERSION"
DECL_SRC="$SRC/qtdeclarative-everywhere-src-$QT_VERSION"
step host-base "$BASE_SRC" -DCMAKE_INSTALL_PREFIX="$HOST" "${HOST_BASE_OPTS[@]}"
shader_shim
step host-decl "$DECL_SRC" -DCMAKE_TOOLCHAIN_FILE="$HOST/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$HOST" "${HOST_DECL_OPTS[@]}"
step win-base "$BASE_SRC" -DCMAKE_TOOLCHAIN_FILE="$WORK/mingw-toolchain.cmake" \
  -DQT_HOST_PATH="$HOST" -DCMAKE_INSTALL_PREFIX="$WIN" "${WIN_BASE_OPTS[@]}"
step win-decl "$DECL_SRC" -DCMAKE_TOOLCHAIN_FILE="$WIN/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_HOST_PATH="$HOST" -DCMAKE_INSTALL_PREFIX="$WIN" "${WIN_DECL_OPTS[@]}"

stamp_text >"$DEST/brenvo-qt-stamp"
rm -rf "$WORK/build" "$SRC"
log_step "Qt for Windows $QT_VERSION built into $DEST in $(( ($(date +%s) - start_all) / 60 )) min ($(du -sh "$DEST" | cut -f1))"
