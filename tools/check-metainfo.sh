#!/bin/sh
# What `cmake --install` puts where software centres look: the AppStream
# metainfo, valid under appstreamcli, and the desktop entry of the same id,
# valid under desktop-file-validate, both naming the same MIME type.
#   tools/check-metainfo.sh BUILD_DIR
set -eu

BUILD_DIR=$(cd "${1:-build}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "check-metainfo: $*" >&2; exit 1; }

DESTDIR="$WORK/root" cmake --install "$BUILD_DIR" --prefix /usr >"$WORK/install.log" 2>&1 \
  || { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
SHARE="$WORK/root/usr/share"
set -- "$SHARE"/metainfo/*.metainfo.xml
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one metainfo file in share/metainfo: $*"
METAINFO=$1
appstreamcli validate --no-net "$METAINFO" || fail "appstreamcli rejects $(basename "$METAINFO")"

ID=$(basename "$METAINFO" .metainfo.xml)
[ "$(xmllint --xpath 'string(/component/id)' "$METAINFO")" = "$ID" ] || fail "the file is not named for its id $ID"
DESKTOP="$SHARE/applications/$ID.desktop"
[ -f "$DESKTOP" ] || fail "no desktop entry $ID.desktop"
[ "$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$METAINFO")" = "$ID.desktop" ] \
  || fail "the metainfo launches another desktop entry"
desktop-file-validate "$DESKTOP" || fail "the desktop entry is invalid"
DESKTOP_TYPES=$(sed -n 's/^MimeType=//p' "$DESKTOP" | tr ';' '\n' | sed '/^$/d' | sort)
PROVIDED=$(xmllint --xpath '/component/provides/mediatype/text()' "$METAINFO" | sort)
[ "$DESKTOP_TYPES" = "$PROVIDED" ] || fail "the desktop entry opens '$DESKTOP_TYPES', the metainfo provides '$PROVIDED'"
for type in $PROVIDED; do
  grep -q "type=\"$type\"" "$SHARE"/mime/packages/*.xml || fail "$type is not defined in share/mime/packages"
done
for binary in $(xmllint --xpath '/component/provides/binary/text()' "$METAINFO"); do
  [ -x "$WORK/root/usr/bin/$binary" ] || fail "the metainfo provides $binary, which is not installed"
done
echo "check-metainfo: $ID installs valid, its desktop entry and MIME type beside it"
