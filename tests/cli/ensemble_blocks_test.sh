#!/usr/bin/env bash
# `fennow ensemble` in blocks of draws: blocks written by separate runs at any thread count and joined
# in any order print, chart and write the same bytes as one run of all the draws (of regulations, and
# of a sweep with a kept trajectory); blocks that leave out or repeat draws, or a file cut short, are
# refused naming the files, with nothing written.
# Usage: ensemble_blocks_test.sh FENNOW WORKDIR
set -u
fennow=$1
workdir=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
rm -rf "$workdir" && mkdir -p "$workdir" && cd "$workdir" || exit 1

cat >u.json <<'JSON'
{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},
 "angling.catchability": {"dist": "lognormal", "cv": 0.2},
 "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}
JSON
ensemble=(ensemble --uncertainty u.json --seed 5 --regulation "today: min_size_cm=45, bag=3"
  --regulation "slot: min_size_cm=50, max_size_cm=80, bag=3" --target "B_B0>=0.4")

"$fennow" "${ensemble[@]}" --draws 12 -j 3 --csv whole.csv --plot whole.svg >whole.txt 2>err.txt ||
  fail "the whole ensemble exited $?: $(cat err.txt)"
for block in "1 5 1" "6 1 2" "7 6 2"; do
  read -r first draws jobs <<<"$block"
  "$fennow" "${ensemble[@]}" --first-draw "$first" --draws "$draws" -j "$jobs" --block "b$first.block" >/dev/null \
    2>err.txt || fail "block $first exited $?: $(cat err.txt)"
done
[ -z "$(ls ./*.partial 2>/dev/null)" ] || fail "a temporary block file was left behind"
"$fennow" "${ensemble[@]}" --draws 12 --join b7.block b1.block b6.block --csv joined.csv --plot joined.svg \
  >joined.txt 2>err.txt || fail "the join exited $?: $(cat err.txt)"
for kind in csv svg txt; do
  cmp -s "whole.$kind" "joined.$kind" || fail "the joined blocks' $kind differs from the whole run's"
done

# A sweep's ensemble with a kept trajectory joins the same way.
sweep=(ensemble --uncertainty u.json --seed 5 --scenario-type 0 --trajectory Nd_lake --for 0:0:3)
"$fennow" "${sweep[@]}" --draws 3 --csv sweep-whole.csv >sweep-whole.txt 2>err.txt || fail "the sweep's ensemble exited $?: $(cat err.txt)"
"$fennow" "${sweep[@]}" --draws 2 --block s1.block >/dev/null 2>&1 || fail "sweep block 1 exited $?"
"$fennow" "${sweep[@]}" --first-draw 3 --draws 1 --block s3.block >/dev/null 2>&1 || fail "sweep block 3 exited $?"
"$fennow" "${sweep[@]}" --draws 3 --join s3.block s1.block --csv sweep-joined.csv >sweep-joined.txt 2>err.txt ||
  fail "the sweep's join exited $?: $(cat err.txt)"
cmp -s sweep-whole.csv sweep-joined.csv && cmp -s sweep-whole.txt sweep-joined.txt ||
  fail "the joined blocks of a sweep's ensemble differ from the whole run"

# Refused joins: exit 2, the sentence naming the files, no CSV written.
head -n -2 b7.block >cut.block
"$fennow" "${ensemble[@]}" --first-draw 5 --draws 2 --block b5.block >/dev/null 2>&1 || fail "block 5 exited $?"
while IFS='|' read -r blocks expected; do
  read -ra files <<<"$blocks"
  rm -f refused.csv
  "$fennow" "${ensemble[@]}" --draws 12 --join "${files[@]}" --csv refused.csv >/dev/null 2>err.txt
  status=$?
  [ $status -eq 2 ] || fail "join of $blocks exited $status, expected 2"
  grep -qF "$expected" err.txt || fail "join of $blocks: expected '$expected', got: $(cat err.txt)"
  [ ! -e refused.csv ] || fail "join of $blocks wrote its CSV"
done <<'CASES'
b1.block b7.block|draw 6 is in none of the blocks
b1.block b5.block b6.block b7.block|b1.block and b5.block both hold draw 5
b1.block b6.block|the blocks hold draws 1 to 6, expected draws 1 to 12 (draws 7 to 12 missing)
b1.block b6.block cut.block|cut.block: it ends after 5 of its 6 draws
CASES
# The join shows the blocks' regulations only under the regulations given.
"$fennow" ensemble --uncertainty u.json --seed 5 --regulation "today: min_size_cm=45, bag=3" --join b1.block \
  >/dev/null 2>err.txt
[ $? -eq 2 ] && grep -qF "the blocks hold the rows 'today', 'slot', not the 1 given" err.txt ||
  fail "a join under other regulations was not refused: $(cat err.txt)"

if [ $failures -ne 0 ]; then
  echo "ensemble_blocks_test: $failures failure(s)" >&2
  exit 1
fi
echo "ensemble_blocks_test: whole and joined blocks byte-identical; refusals named"
