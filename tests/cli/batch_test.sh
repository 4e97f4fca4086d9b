#!/usr/bin/env bash
# `fennow batch`: a batch file's rows (sweeps and regulation sets) equal their runs alone, shares 1/3, 2/3 and 3/3 merged equal
# the whole file run at once byte for byte, merge refuses a missing or doubled share, and a row that
# fails is named while the other rows keep their files. Usage: batch_test.sh FENNOW WORKDIR
set -u
fennow=$1
workdir=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
rm -rf "$workdir" && mkdir -p "$workdir" && cd "$workdir" || exit 1

cat >batch.csv <<'CSV'
# Four sweeps, a regulation set and a grid; empty cells keep the values at load.
kind,species,licences,scenario-type,class-mix,regulations,status-quo,levers
sweep,pike,5,0,,,,
sweep,perch,2.5,1,50 30 20,,,
, eel-stocked ,,0,,,,
sweep,carp,7,0,,,,
regulations,pike,5,,,"today: min_size_cm=45, bag=3; slot: min_size_cm=45, max_size_cm=80; open:",today,
grid,perch,,,,"today: bag=3",,"min_size_cm=20:40:10; fry=0,50"
CSV

"$fennow" batch batch.csv --out whole -j 2 2>whole.err || fail "the whole batch exited $?"
grep -qF "6 of 6 rows done" whole.err || fail "the whole batch's last line: $(tail -1 whole.err)"
for i in 1 2 3; do
  "$fennow" batch batch.csv --shard "$i/3" --out "shares/$i" -j 1 2>/dev/null || fail "share $i/3 exited $?"
done
"$fennow" batch merge shares/1 shares/2 shares/3 --out merged 2>merge.err || fail "merge exited $?: $(cat merge.err)"
diff -r whole merged >/dev/null || fail "the merged shares differ from the whole batch: $(diff -rq whole merged | head -3)"
[ "$(ls whole)" = "$(printf 'batch-share-1-of-1.txt\nrow1\nrow2\nrow3\nrow4\nrow5\nrow6')" ] || fail "whole/ holds $(ls whole | tr '\n' ' ')"
# The regulation set's file is what `fennow evaluate --csv` prints for it.
"$fennow" evaluate --species pike --regulation "today: min_size_cm=45, bag=3" \
  --regulation "slot: min_size_cm=45, max_size_cm=80" --regulation "open:" --status-quo today --csv \
  >evaluated.csv 2>/dev/null || fail "fennow evaluate exited $?"
cmp -s evaluated.csv whole/row5/regulations.csv || fail "row 5's regulations.csv differs from fennow evaluate --csv"
"$fennow" grid --species perch --regulation "today: bag=3" --lever min_size_cm --values 20:40:10 --lever fry \
  --values 0,50 --csv >grid.csv 2>/dev/null || fail "fennow grid exited $?"
cmp -s grid.csv whole/row6/grid.csv || fail "row 6's grid.csv differs from fennow grid --csv"

# Row 2 equals the same sweep run alone.
mkdir alone && (cd alone && "$fennow" run --species perch --licences 2.5 --scenario-type 1 --class-mix 50 30 20 \
  --angler-class class1 >/dev/null 2>&1) || fail "the sweep alone exited $?"
diff -r alone/output whole/row2 >/dev/null || fail "row 2 differs from its sweep run alone"

# Every share exactly once.
while IFS='|' read -r dirs words; do
  # shellcheck disable=SC2086
  if "$fennow" batch merge $dirs --out "bad-$RANDOM" 2>bad.err; then fail "merge of $dirs succeeded"; fi
  grep -qF "$words" bad.err || fail "merge of $dirs: expected '$words' in: $(cat bad.err)"
done <<'CASES'
shares/1 shares/3|share 2 of 3 is missing
shares/1 shares/2 shares/3 whole|is a share of another batch
shares/1 shares/2 shares/3 shares/2|share 2 of 3 is there twice
CASES
if "$fennow" batch merge shares/1 shares/2 shares/3 --out merged 2>bad.err; then fail "merge into a full directory"; fi
grep -qF "is not empty" bad.err || fail "merge into a full directory: $(cat bad.err)"

# Files that cannot be read as a batch exit 2 and name the line.
while IFS='|' read -r text words; do
  printf '%b' "$text" >bad.csv
  "$fennow" batch bad.csv --out unused 2>bad.err
  rc=$?
  [ "$rc" -eq 2 ] || fail "batch file '$text' exited $rc, expected 2"
  grep -qF "$words" bad.err || fail "batch file '$text': expected '$words' in: $(cat bad.err)"
  [ -n "$(find unused -type f 2>/dev/null)" ] && fail "batch file '$text' wrote a file"
done <<'CASES'
species,licence\npike,5\n|bad.csv line 1: 'licence' is not a column
species,licences\npike,5\npikee,5\n|bad.csv line 3: species is 'pikee' (did you mean pike?), accepted 1..9 or 11..13
species,licences\npike\n|bad.csv line 2: 1 cells for the 2 columns
kind,species\nregulation,pike\n|kind 'regulation' is not a kind of row
kind,species,regulations\nregulations,pike,"x: min_size_cm=90, max_size_cm=30"\n|regulation 'x': max_size_cm is 30, below min_size_cm 90
kind,species,regulations\nsweep,pike,"x: bag=2"\n|a sweep row leaves regulations, status-quo and levers empty
kind,species,levers\ngrid,pike,min_size_cm\n|levers: 'min_size_cm' is not field=values
kind,species,levers\ngrid,pike,"fry=-5:5:5"\n|row 1 (line 2: kind=grid, species=pike, levers=fry=-5:5:5) did not run: regulation 'fry=-5': fry is -5
kind,species,regulations,status-quo\nregulations,pike,"x: bag=2",y\n|status-quo: 'y' is not one of the row's regulations
# nothing\n|holds no rows
CASES

# A row whose files cannot be put in place is named by its row; the others are written, no record is.
mkdir -p failing/row2/Perch_final_output_Nd_lake_Harv_regsvar1lic2.500000.txt/in-the-way
"$fennow" batch batch.csv --out failing -j 2 2>failing.err
rc=$?
[ "$rc" -eq 1 ] || fail "a batch with a failing row exited $rc, expected 1"
grep -qF "row 2 (line 4: kind=sweep, species=perch, licences=2.5, scenario-type=1, class-mix=50 30 20) did not run" \
  failing.err || fail "the failing row is not named: $(cat failing.err)"
diff -r whole/row4 failing/row4 >/dev/null || fail "row 4 beside a failing row differs"
ls failing/batch-share-* >/dev/null 2>&1 && fail "a share record was written for a failed batch"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "ok: batch"
