#!/usr/bin/env bash
# Regenerates tests/data/year150_corpus.csv, the golden corpus of the engine's tests, through the
# desktop exports of a build's library (tools/golden_corpus.c), so that the values come from another
# entry and another route (the desktop run, its result files and their text) than the engine API's
# tables in memory that the test reads. The simulation itself is the same code on both routes.
#   tools/golden_corpus.sh [BUILD_DIR]      default: build/ci (tools/dev.sh test builds it)
# Run it when the model's arithmetic changes on purpose, and review the differences before committing.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$repo/build/ci}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sanitize=()
if grep -q "FENNOW_SANITIZE:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null; then
  sanitize=(-fsanitize=address,undefined)
fi
cc -O0 -g "${sanitize[@]}" -I"$repo/include" "$repo/tools/golden_corpus.c" -ldl -o "$work/golden_corpus"
(cd "$work" && ASAN_OPTIONS=detect_leaks=0 ./golden_corpus "$build/libFennowModel.so" >corpus.csv 2>stderr.txt) || {
  cat "$work/stderr.txt" >&2
  exit 1
}
# The desktop calls print their console lines ("Sim # 3") on standard output too: the corpus is the rest.
grep -E '^(species_code,|[0-9]+,[0-9]+,)' "$work/corpus.csv" >"$repo/tests/data/year150_corpus.csv"
echo "golden_corpus: $(($(wc -l <"$repo/tests/data/year150_corpus.csv") - 1)) values in tests/data/year150_corpus.csv"
