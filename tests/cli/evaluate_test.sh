#!/usr/bin/env bash
# `fennow evaluate`, `fennow run --lever` and `fennow grid --lever`: today's regulation against two
# proposals as a table, CSV and chart; a CSV of regulations; a user sweep whose numbers are those of
# the specified sweep's table; a grid's heat maps; a bad regulation refused with one sentence and no
# results. Usage: evaluate_test.sh FENNOW WORKDIR
set -u
fennow=$1
workdir=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
rm -rf "$workdir" && mkdir -p "$workdir" && cd "$workdir" || exit 1

regulations=(--regulation "today: min_size_cm=45, bag=3" --regulation "slot: min_size_cm=50, max_size_cm=80, bag=3"
  --regulation "stocked: min_size_cm=60, fingerlings=200")
"$fennow" evaluate "${regulations[@]}" --plot comparison.svg >table.txt 2>err.txt || fail "evaluate exited $?: $(cat err.txt)"
grep -qE '^\* today +45 +- +3 ' table.txt || fail "the status quo row: $(grep today table.txt)"
grep -qF 'B/B0' table.txt || fail "the table has no B/B0 column"
grep -qE '^  slot +50 +80 +3 .*\(' table.txt || fail "the slot's changes against the status quo: $(grep slot table.txt)"
grep -q 'class="panel"' comparison.svg || fail "the chart has no panel"
grep -qF 'status quo: today' comparison.svg || fail "the chart does not ring the status quo"

# The same regulations from a CSV, as CSV: WTP and welfare of the status quo are 0.
printf 'name,min_size_cm,max_size_cm,bag,fingerlings\ntoday,45,,3,\nslot,50,80,3,\nstocked,60,,,200\n' >regs.csv
"$fennow" evaluate --regulations regs.csv --csv >from-file.csv 2>/dev/null || fail "evaluate --regulations exited $?"
"$fennow" evaluate "${regulations[@]}" --csv >from-options.csv 2>/dev/null || fail "evaluate --csv exited $?"
cmp -s from-file.csv from-options.csv || fail "the CSV file and the options give different results"
header=$(head -1 from-file.csv)
row=$(sed -n 2p from-file.csv)
column() { echo "$header" | tr ',' '\n' | grep -nx "$1" | cut -d: -f1; }
for label in WTPGeneric Welfare; do
  value=$(echo "$row" | cut -d, -f"$(column $label)")
  awk -v v="$value" 'BEGIN { exit !(v == 0) }' || fail "the status quo's $label against itself is $value"
done
[ "$(echo "$row" | cut -d, -f1,2)" = "today,1" ] || fail "the first row is not the status quo: $row"

# A user sweep over the minimum sizes of the type-0 sweep gives its Harvest_D column.
"$fennow" run -V Harvest_D --csv >sweep.csv 2>/dev/null || fail "run exited $?"
"$fennow" run --lever min_size_cm --values 0:120:12 --csv >lever.csv 2>/dev/null || fail "run --lever exited $?"
harvest=$(head -1 lever.csv | tr ',' '\n' | grep -nx Harvest_D | cut -d: -f1)
sed -n '2,12p' lever.csv | cut -d, -f"$harvest" >lever-harvest.txt
awk -F, '$1 == 0 { print $8 }' sweep.csv >sweep-harvest.txt
[ "$(wc -l <lever-harvest.txt)" -eq 11 ] || fail "run --lever gave $(wc -l <lever-harvest.txt) rows"
cmp -s lever-harvest.txt sweep-harvest.txt || fail "the user sweep's harvest is not the sweep's: $(paste lever-harvest.txt sweep-harvest.txt | head -3)"

"$fennow" grid --lever min_size_cm --values 30:70:10 --lever bag --values 0:5:1 --plot grid.svg >grid.txt 2>/dev/null ||
  fail "grid --lever exited $?"
grep -qF 'min_size_cm \ bag' grid.txt || fail "the grid's table: $(head -5 grid.txt)"
[ "$(grep -c 'class="panel"' grid.svg)" -ge 2 ] || fail "the grid's chart has not two heat maps"

# A bad regulation: one sentence naming the field, exit 2, nothing on standard output.
"$fennow" evaluate --regulation "slot: min_size_cm=80, max_size_cm=50" >bad.txt 2>bad.err
status=$?
[ "$status" -eq 2 ] || fail "a slot below its minimum exited $status"
[ ! -s bad.txt ] || fail "a refused regulation printed results"
[ "$(wc -l <bad.err)" -eq 1 ] && grep -qF "max_size_cm is 50, below min_size_cm 80" bad.err ||
  fail "the refusal: $(cat bad.err)"
"$fennow" grid --lever bag --values 0:70:1 --lever min_size_cm --values 0:100:1 >/dev/null 2>many.err
grep -qF "more than 2500 simulations" many.err || fail "too many cells: $(cat many.err)"

[ "$failures" -eq 0 ] || exit 1
echo "evaluate: all checks passed"
