#!/bin/sh
# The manual pages against the programs: mandoc -Tlint finds nothing to warn
# about in any page, and every option and command that a program's --help
# lists is in its page.
#   tools/check-man-pages.sh BUILD_DIR
set -eu

BUILD_DIR=$(cd "${1:-build}" && pwd)
PAGES=$(cd "$(dirname "$0")/../cmake/debian/man" && pwd)
status=0

# What --help lists: each option (-o, --find-timeout) and, in t16c's list of
# commands, the word after "t16c".
listed() {
  grep -oE '(^|[][ ,|])-(-[a-z][a-z-]*|[a-zA-Z])\b' | sed 's/^[][ ,|]*//'
  printf '%s\n' "$1" | grep -oE '^  t16c [a-z]+' | sed 's/^  t16c //' || true
}

check() {
  program=$1
  page="$PAGES/$(basename "$program").1"
  if ! lint=$(mandoc -Tlint -W warning "$page" 2>&1) || [ -n "$lint" ]; then
    echo "$lint" >&2
    echo "check-man-pages: mandoc warns on $(basename "$page")" >&2
    status=1
  fi
  help=$(QT_QPA_PLATFORM=offscreen "$program" --help 2>/dev/null)
  text=$(mandoc -Tascii "$page" | sed 's/.\x08//g')
  for word in $(printf '%s\n' "$help" | listed "$help" | sort -u); do
    if ! printf '%s\n' "$text" | grep -qE -- "(^|[^a-z-])$word([^a-z-]|\$)"; then
      echo "check-man-pages: $(basename "$page") does not mention $word, which $(basename "$program") --help lists" >&2
      status=1
    fi
  done
}

check "$BUILD_DIR/cli/t16c"
check "$BUILD_DIR/link/t16-panel"
[ -x "$BUILD_DIR/app/t16-configurator" ] && check "$BUILD_DIR/app/t16-configurator"
[ $status -eq 0 ] && echo "check-man-pages: the three pages are clean and cover their programs' --help"
exit $status
