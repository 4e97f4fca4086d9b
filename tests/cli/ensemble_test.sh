#!/usr/bin/env bash
# `fennow ensemble`: three regulations under uncertainty give the same CSV on one thread and four, a
# table with bands and the target's probability and a chart; one draw without spread gives the
# evaluation's numbers; a broken description is refused with a sentence naming the field.
# Usage: ensemble_test.sh FENNOW WORKDIR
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
cat >u.json <<'JSON'
{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},
 "angling.catchability": {"dist": "lognormal", "cv": 0.2},
 "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}
JSON
for jobs in 1 4; do
  "$fennow" ensemble --uncertainty u.json --draws 20 --seed 7 -j $jobs "${regulations[@]}" --target "B_B0>=0.4" \
    --csv j$jobs.csv --plot bands.svg >table$jobs.txt 2>err$jobs.txt || fail "ensemble -j $jobs exited $?: $(cat err$jobs.txt)"
done
cmp -s j1.csv j4.csv || fail "one thread and four give different CSV"
"$fennow" ensemble --uncertainty u.json --draws 20 --seed 7 "${regulations[@]}" --target "B_B0>=0.4" --csv - \
  >stdout.csv 2>/dev/null || fail "ensemble --csv - exited $?"
cmp -s j1.csv stdout.csv || fail "--csv - printed other CSV than --csv FILE wrote"
grep -qF 'P(B_B0>=0.4)' table1.txt || fail "the table has no probability column: $(head -5 table1.txt)"
grep -qE '^\* today .*\[' table1.txt || fail "the status quo row has no band: $(grep today table1.txt)"
[ "$(grep -c ',q50,' j1.csv)" -eq 3 ] || fail "the CSV has not a median row per regulation"
grep -q 'class="panel"' bands.svg && grep -qF 'without uncertainty' bands.svg || fail "the chart lacks panels or the run without uncertainty"
"$fennow" ensemble --uncertainty u.json --draws 20 --seed 8 "${regulations[@]}" --csv seed8.csv >/dev/null 2>&1
cmp -s j1.csv seed8.csv && fail "another seed gives the same draws"

# A lever's values: the chart's x axis is the lever (its values, not a column of the results).
"$fennow" ensemble --uncertainty u.json --draws 4 --lever min_size_cm --values 30:70:20 --plot lever.svg >/dev/null 2>&1 ||
  fail "ensemble --lever exited $?"
grep -qE 'class="x-title"[^>]*>min_size_cm' lever.svg || fail "the lever chart's x axis is not the lever"

# One draw without spread: the central run and the median are the evaluation's values.
echo '{"biology.growthIncrement": {"dist": "lognormal", "cv": 0}, "recruitment": {"sd": 0}}' >zero.json
"$fennow" ensemble --uncertainty zero.json --draws 1 "${regulations[@]}" --csv zero.csv >/dev/null 2>&1 ||
  fail "the zero-spread ensemble exited $?"
# The ensemble's values start at its fourth column; the evaluation gives the regulations' fields first.
"$fennow" evaluate "${regulations[@]}" --csv >evaluation-all.csv 2>/dev/null
first=$(head -1 zero.csv | cut -d, -f4)
start=$(head -1 evaluation-all.csv | tr ',' '\n' | grep -nx "$first" | cut -d: -f1)
tail -n +2 evaluation-all.csv | cut -d, -f1,2,"$start"- >evaluation.csv
[ "$(head -1 evaluation-all.csv | cut -d, -f1,2,"$start"-)" = "$(head -1 zero.csv | cut -d, -f1,2,4-)" ] ||
  fail "the ensemble's columns are not the evaluation's"
for statistic in central q50; do
  awk -F, -v s=$statistic 'NR > 1 && $3 == s' zero.csv | cut -d, -f1,2,4- >zero-$statistic.csv
  cmp -s zero-$statistic.csv evaluation.csv || fail "the zero-spread $statistic is not the evaluation: $(diff zero-$statistic.csv evaluation.csv | head -3)"
done

# A broken description: exit 2 and one sentence naming the field.
echo '{"biology.growthIncrement": {"dist": "lognormal", "cv": -1}}' >bad.json
"$fennow" ensemble --uncertainty bad.json "${regulations[@]}" >bad.txt 2>bad.err
status=$?
[ "$status" -eq 2 ] || fail "a negative cv exited $status"
[ ! -s bad.txt ] || fail "a refused description printed results"
grep -qF 'growthIncrement' bad.err || fail "the refusal does not name the field: $(cat bad.err)"

[ "$failures" -eq 0 ] && echo "ensemble: all checks passed"
exit $((failures > 0))
