#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing.
# Quiet and quick when everything is present; safe to run again and again.
set -eu

PACKAGES="cmake ninja-build g++ make pkg-config bison nlohmann-json3-dev neovim \
libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core \
gtkwave libxml2-utils dpkg-dev patch desktop-file-utils lintian appstream mandoc \
g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb \
nsis python3-pefile"

missing=""
for pkg in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "install-deps: missing packages:$missing (run as root or install sudo)" >&2
  exit 1
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
