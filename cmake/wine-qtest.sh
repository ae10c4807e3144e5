#!/bin/sh
# Runs a Qt test under Wine (wine-run.sh) and prints its log. A Qt test on
# Windows that is not writing to a console sends its log to the debugger
# instead of standard output, so it is written to a file and shown from there.
set -eu
PREFIX=$1
shift
log=$(mktemp "${TMPDIR:-/tmp}/t16-qtest-XXXXXX")
status=0
sh "$(dirname "$0")/wine-run.sh" "$PREFIX" "$@" -o "Z:$log,txt" || status=$?
cat "$log"
rm -f "$log"
exit "$status"
