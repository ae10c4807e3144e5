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
for file in usr/share/applications/invalid.t16.configurator.desktop usr/share/metainfo/invalid.t16.configurator.metainfo.xml \
            usr/share/doc/t16/language.md \
            usr/share/doc/t16/language.ru.md usr/share/doc/t16/examples/guarded_zone_ru.t16; do
  [ -f "$ROOT/$file" ] || fail "$file is not installed"
done
desktop-file-validate "$ROOT/usr/share/applications/invalid.t16.configurator.desktop" || fail "the .desktop entry is invalid"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/invalid.t16.configurator.metainfo.xml" >"$WORK/appstream.log" 2>&1 \
  || { cat "$WORK/appstream.log" >&2; fail "the AppStream metainfo is invalid"; }

# What Debian asks of a package: a machine-readable copyright, a changelog
# whose latest entry is this version, a manual page per program, and nothing
# lintian calls an error or a warning.
DOC="$ROOT/usr/share/doc/t16-configurator"
head -n 1 "$DOC/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not machine-readable"
CHANGED=$(gzip -dc "$DOC/changelog.gz" | dpkg-parsechangelog -l - -S Version) || fail "the changelog cannot be read"
[ "$CHANGED" = "$(dpkg-deb -f "$DEB" Version)" ] || fail "the changelog's latest entry is $CHANGED"
for program in t16c t16-panel t16-configurator; do
  [ -f "$ROOT/usr/share/man/man1/$program.1.gz" ] || fail "$program has no manual page"
done
lintian --fail-on error,warning "$DEB" >"$WORK/lintian.log" 2>&1 || { cat "$WORK/lintian.log" >&2; fail "lintian objects"; }

VERSION=$("$ROOT/usr/bin/t16c" --version) || fail "t16c --version failed"
[ "$VERSION" = "$(dpkg-deb -f "$DEB" Version | sed 's/^/t16c /')" ] || fail "t16c --version says: $VERSION"
echo "check-package: $(basename "$DEB") installs; $VERSION"
