#!/usr/bin/env bash
# Writes the result files of every species code and scenario type, and every value of their tables and
# trajectories (in hexadecimal floating point), with one build, so that two builds can be compared with
# `diff -r`: a change that must not change any result leaves the two directories identical.
#   tools/all_results.sh BUILD_DIR OUT_DIR      e.g. tools/all_results.sh build/ci /tmp/before
# BUILD_DIR holds cli/fennow and libFennowModel.so (a build of preset ci or release).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
fennow="$build/cli/fennow"
values="$out/engine_values"
cc -O2 -I"$repo/include" "$repo/tools/engine_values.c" -L"$build" -lFennowModel -Wl,-rpath,"$build" -lm -o "$values"

# The species codes as the catalogue lists them.
codes="$("$fennow" species --csv | tail -n +2 | cut -d, -f1)"
for code in $codes; do
  for type in 0 1 2 3 4 5 6 7; do
    dir="$out/species${code}_type${type}"
    mkdir -p "$dir/output"
    (cd "$dir" && "$fennow" run --species "$code" --scenario-type "$type" >/dev/null)
    # Every value of the tables and the trajectories (their digest: the values fill gigabytes).
    "$values" "$code" 5 "$type" 0 2 2 2 3 0 0 0 0 0 0 1 | sha256sum >"$dir/values.sha256"
  done
done
# A mix of angler classes and changed settings, with their files and values.
mkdir -p "$out/mix/output"
(cd "$out/mix" && "$fennow" run --species roach --scenario-type 4 --class-mix 50,30,20 --stocking-interval 3 \
  --growth 0.8 --survival 0.75 --habitat-capacity 2 --licences 2.5 >/dev/null 2>&1)
"$values" 8 2.5 4 2 2 3 1 1 1 50 30 20 0 0 1 | sha256sum >"$out/mix/values.sha256"
rm "$values"
echo "all_results: $(find "$out" -type f | wc -l) files in $out"
