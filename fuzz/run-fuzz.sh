#!/bin/sh
# Runs the compiler's fuzz target: builds the "fuzz" preset, seeds a temporary
# corpus with the example programs and a dictionary of the vocabulary.
#   fuzz/run-fuzz.sh [SECONDS] [extra libFuzzer options]
# The corpus and any crash files stay in the printed temporary directory;
# T16_FUZZ_CORPUS=DIR carries a corpus over from an earlier run instead.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_compile fuzz_dictionary
work=$(mktemp -d "${TMPDIR:-/tmp}/t16-fuzz-run-XXXXXX")
corpus=${T16_FUZZ_CORPUS:-$work/corpus}
mkdir -p "$corpus" "$work/artifacts"
find examples -name '*.t16' -exec cp {} "$corpus/" \;
build-fuzz/fuzz/fuzz_dictionary >"$work/t16.dict"
echo "fuzz work directory: $work"
exec build-fuzz/fuzz/fuzz_compile -dict="$work/t16.dict" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$@" "$corpus"
