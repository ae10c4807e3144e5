#!/bin/sh
# Builds the Debian package from a configured and built tree, unpacks it into
# an empty root as dpkg would, and runs the programs from there: what an
# installer's laptop gets from `apt install ./FILE.deb`.
#   tools/check-package.sh [BUILD_DIR]     (default: build)
set -eu

BUILD_DIR=$(cd "${1:-build}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 \
  || { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
DEB=$(ls "$WORK"/out/*.deb)

DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libqt6printsupport6 qt6-qpa-plugins; do
  echo "$DEPENDS" | grep -q "$lib" || fail "Depends lacks $lib: $DEPENDS"
done

ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT"
for program in t16c t16-panel t16-configurator; do
  [ -x "$ROOT/usr/bin/$program" ] || fail "$program is not installed"
done
for file in usr/share/applications/t16-configurator.desktop usr/share/doc/t16/language.md \
            usr/share/doc/t16/language.ru.md usr/share/doc/t16/examples/guarded_zone_ru.t16; do
  [ -f "$ROOT/$file" ] || fail "$file is not installed"
done
desktop-file-validate "$ROOT/usr/share/applications/t16-configurator.desktop" || fail "the .desktop entry is invalid"

VERSION=$("$ROOT/usr/bin/t16c" --version) || fail "t16c --version failed"
[ "$VERSION" = "$(dpkg-deb -f "$DEB" Version | sed 's/^/t16c /')" ] || fail "t16c --version says: $VERSION"
echo "check-package: $(basename "$DEB") installs; $VERSION"
