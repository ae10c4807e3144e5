#!/bin/sh
# Builds, once, the static Qt for Windows that t16-configurator.exe links
# against: Debian's own qtbase sources, cross-built with the MinGW-w64
# compiler the Windows build already uses, with the host's Qt tools.
#
#   tools/build-qt-windows.sh [--print-prefix]
#
# The result lives outside the source tree, in
# ${T16_QT_CACHE:-~/.cache/t16}/qt-6.4.2-mingw-static-HASH, HASH naming the
# options below, so that every build tree and every clone reuses it. A build
# is done in a temporary folder beside it and renamed into place with its
# stamp only once installed: an interrupted build leaves nothing that looks
# complete. The last line on standard output is the prefix.
#
# Nothing else of Qt for Windows can be installed here: Debian ships no
# MinGW Qt, and only qtbase's sources are served (Qt Svg and Qt SerialPort
# are not needed: the state icons are drawn in code, the port is our own).
set -eu

QT_VERSION=6.4.2
MINGW=x86_64-w64-mingw32
JOBS=${JOBS:-8}
CACHE_ROOT=${T16_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/t16}

# What the application needs and nothing more. The offscreen platform (for
# the tests) wants freetype; the Debian tarball lacks the wintab sources that
# tablet events need; PrintSupport needs DirectWrite, so only Direct2D 1.1 is
# left out.
QT_OPTIONS="-static -release -opensource -confirm-license -nomake examples -nomake tests
-no-opengl -no-dbus -no-icu -no-feature-vulkan -no-feature-sql -no-feature-network
-no-feature-concurrent -no-feature-xml -no-feature-zstd -no-feature-tabletevent
-no-feature-direct2d1_1 -no-fontconfig
-qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-doubleconversion -qt-freetype"

# The cross toolchain Qt is configured with; part of the hash, as the options.
TOOLCHAIN="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $MINGW-gcc-posix)
set(CMAKE_CXX_COMPILER $MINGW-g++-posix)
set(CMAKE_RC_COMPILER $MINGW-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$MINGW)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"

# Our fixes to Qt's sources, applied over Debian's own patches; part of the
# hash, as the options.
PATCH_DIR=$(cd "$(dirname "$0")" && pwd)/qt-windows-patches
PATCHES=$(cat "$PATCH_DIR"/*.patch)

# Debian keeps the host Qt's CMake packages under the multiarch folder.
HOST_CMAKE_DIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake

HASH=$(printf '%s\n%s\n%s\n%s\n%s\n' "$QT_VERSION" "$QT_OPTIONS" "$TOOLCHAIN" "$HOST_CMAKE_DIR" "$PATCHES" | sha256sum | cut -c1-12)
PREFIX=$CACHE_ROOT/qt-$QT_VERSION-mingw-static-$HASH
STAMP=.t16-complete

say() { echo "build-qt-windows: $*" >&2; }

NOTICES=licenses

if [ "${1:-}" = "--print-prefix" ]; then
  echo "$PREFIX"
  exit 0
fi
if [ -f "$PREFIX/$STAMP" ] && [ -f "$PREFIX/$NOTICES/QT-SOURCE.txt" ]; then
  echo "$PREFIX"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

# apt-get source needs the archive's source indexes: the entries the machine
# already has get the source type too, so that no host is named here.
enable_sources() {
  changed=""
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    if grep -q '^Types:.*\bdeb\b' "$file" && ! grep -q '^Types:.*deb-src' "$file"; then
      $SUDO sed -i 's/^Types:\(.*\)\bdeb\b\(.*\)$/Types:\1deb deb-src\2/' "$file"
      changed=yes
    fi
  done
  list=/etc/apt/sources.list.d/t16-deb-src.list
  if [ -f /etc/apt/sources.list ] && [ ! -f "$list" ] && grep -q '^deb ' /etc/apt/sources.list \
     && ! grep -q '^deb-src ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee "$list" >/dev/null
    changed=yes
  fi
  if [ -n "$changed" ] || ! apt-get source --print-uris "qt6-base=$HOST_VERSION" >/dev/null 2>&1; then
    say "enabling source packages (apt-get update)"
    $SUDO apt-get update -qq
  fi
}

# What ships with the Qt inside the programs: Qt's licence, the notices of
# the third-party code it contains, and which source it was built from.
write_notices() {  # SOURCE_TREE DESTINATION
  python3 "$(dirname "$0")/qt-notices.py" "$1" "$2" || return 1
  cp "$PATCH_DIR"/*.patch "$2/" || return 1
  cat >"$2/QT-SOURCE.txt" <<EOF_SOURCE
Qt $QT_VERSION (qtbase: Qt Core, Gui, Widgets, PrintSupport and the Windows
platform plugin), linked statically into t16-configurator.exe under the GNU
Lesser General Public License version 3 (LGPL-3.0-only.txt, which builds on
GPL-3.0-only.txt); the third-party code it contains: THIRD-PARTY.txt.

Built from Debian's source package qt6-base, version $HOST_VERSION, with
Debian's own patches (debian/patches in the package) and ours, beside this
file ($(cd "$PATCH_DIR" && echo *.patch)):
  apt-get source qt6-base=$HOST_VERSION
  https://sources.debian.org/src/qt6-base/$HOST_VERSION/
  https://snapshot.debian.org/package/qt6-base/$HOST_VERSION/
Upstream: https://download.qt.io/archive/qt/$(echo "$QT_VERSION" | cut -d. -f1-2)/$QT_VERSION/submodules/

Configured for win32-g++ (MinGW-w64, $MINGW-g++-posix) with:
$(echo $QT_OPTIONS)
EOF_SOURCE
}

# The qt6-base sources of the host's version, unpacked into $WORK as $SRC.
fetch_sources() {
  enable_sources
  say "fetching the qt6-base sources into $WORK"
  (cd "$WORK" && apt-get source -qq "qt6-base=$HOST_VERSION" >"$WORK/source.log" 2>&1) \
    || { cat "$WORK/source.log" >&2; say "apt-get source qt6-base failed"; exit 1; }
  SRC=$(find "$WORK" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
  [ -n "$SRC" ] || { say "no qt6-base source tree after apt-get source"; exit 1; }
  for fix in "$PATCH_DIR"/*.patch; do
    say "applying $(basename "$fix")"
    patch -p1 -s -d "$SRC" <"$fix" || { say "$(basename "$fix") does not apply"; exit 1; }
  done
}

for tool in $MINGW-g++-posix dpkg-source patch cmake ninja python3; do
  command -v "$tool" >/dev/null || { say "$tool is missing (tools/install-deps.sh)"; exit 1; }
done

mkdir -p "$CACHE_ROOT"
# One build at a time per cache; a second caller waits and then finds it done.
exec 8>"$CACHE_ROOT/.qt-build.lock"
if ! flock -n 8; then
  say "another build of the Qt cache is running; waiting for it"
  flock 8
fi
if [ -f "$PREFIX/$STAMP" ] && [ -f "$PREFIX/$NOTICES/QT-SOURCE.txt" ]; then
  echo "$PREFIX"
  exit 0
fi

# The host's tools build the cross Qt's code (moc, rcc, uic): the sources must
# be of the very version the host has.
HOST_VERSION=$(dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null || true)
case "$HOST_VERSION" in
  "$QT_VERSION"+*) ;;
  *) say "the host's Qt is '${HOST_VERSION:-not installed}', not $QT_VERSION (qt6-base-dev)"; exit 1 ;;
esac

START=$(date +%s)
WORK=$(mktemp -d "$CACHE_ROOT/.qt-build-XXXXXX")
# The logs of a failed build are kept beside the cache; its files are not.
trap '[ -f "$PREFIX/$STAMP" ] || cp "$WORK"/*.log "$CACHE_ROOT/" 2>/dev/null; rm -rf "$WORK"' EXIT
trap 'exit 1' INT TERM HUP

fetch_sources

# A cache built before the notices were kept gets them from the same sources.
if [ -f "$PREFIX/$STAMP" ]; then
  say "adding Qt's licence texts to $PREFIX"
  write_notices "$SRC" "$WORK/$NOTICES" || { say "could not collect Qt's licence texts"; exit 1; }
  rm -rf "$PREFIX/$NOTICES"
  mv "$WORK/$NOTICES" "$PREFIX/$NOTICES"
  echo "$PREFIX"
  exit 0
fi

printf '%s\n' "$TOOLCHAIN" >"$WORK/toolchain.cmake"
mkdir "$WORK/build"
say "configuring Qt $QT_VERSION for win32-g++ (log: $WORK/configure.log)"
# shellcheck disable=SC2086
(cd "$WORK/build" && "$SRC/configure" -prefix "$PREFIX" -xplatform win32-g++ -qt-host-path /usr \
   $QT_OPTIONS -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" \
   -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE_DIR" >"$WORK/configure.log" 2>&1) \
  || { tail -n 60 "$WORK/configure.log" >&2; say "configure failed"; exit 1; }

say "building with $JOBS jobs (log: $WORK/build.log); this takes 10-30 minutes"
# Ninja's own [done/total] counter, one line in every 250 steps.
(cd "$WORK/build" && { NINJA_STATUS='[%f/%t] ' nice ninja -j "$JOBS" 2>&1; echo $? >"$WORK/ninja.status"; }) \
  | tee "$WORK/build.log" \
  | awk '/^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2), n, "/"); if (n[1] % 250 == 0 || n[1] == n[2]) { print "build-qt-windows: " $1; fflush() } }' >&2
if [ "$(cat "$WORK/ninja.status")" != 0 ]; then
  grep -A8 -m3 '^FAILED' "$WORK/build.log" >&2 || true
  say "build failed"
  exit 1
fi

say "installing"
(cd "$WORK/build" && DESTDIR="$WORK/stage" cmake --install . >"$WORK/install.log" 2>&1) \
  || { tail -n 30 "$WORK/install.log" >&2; say "install failed"; exit 1; }
[ -f "$WORK/stage$PREFIX/lib/libQt6Widgets.a" ] || { say "the install holds no libQt6Widgets.a"; exit 1; }

write_notices "$SRC" "$WORK/stage$PREFIX/$NOTICES" || { say "could not collect Qt's licence texts"; exit 1; }

END=$(date +%s)
# The CPU time of the compilers (the second line of `times`: the children's
# user and system time), to tell what the build costs on another machine.
# Not in a command substitution: that subshell has no children of its own.
times >"$WORK/times"
CPU=$(sed -n 2p "$WORK/times")
printf 'Qt %s for %s, static, built %s in %s s with %s jobs (compilers: %s)\noptions: %s\n' "$QT_VERSION" \
  "$MINGW" "$(date -u +%FT%TZ)" "$((END - START))" "$JOBS" "$CPU" "$(echo $QT_OPTIONS)" >"$WORK/stage$PREFIX/$STAMP"
rm -rf "$PREFIX"
mv "$WORK/stage$PREFIX" "$PREFIX"
say "done in $((END - START)) s (compilers: $CPU): $PREFIX ($(du -sh "$PREFIX" | cut -f1))"
echo "$PREFIX"
