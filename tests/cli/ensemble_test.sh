#!/usr/bin/env bash
# `fennow ensemble`: three regulations under uncertainty give the same CSV on one thread and four, a
# table with bands and the target's probability and a chart; one draw without spread gives the
# evaluation's numbers, and of a sweep the sweep's; a sweep's ensemble, a banded trajectory and the
# convergence view, each printing its CSV in place of the table with `--csv -`; a broken description is
# refused with a sentence naming the field.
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

# A sweep's ensemble: one draw without spread gives the sweep's values at every level and repetition.
"$fennow" ensemble --uncertainty zero.json --draws 1 --scenario-type 3 --csv sweep-zero.csv >/dev/null 2>&1 ||
  fail "the zero-spread sweep ensemble exited $?"
"$fennow" run --scenario-type 3 --variable BiomassD --csv run.csv >/dev/null 2>&1 || fail "run exited $?"
tail -n +2 run.csv | awk -F, '{print $1 "," $6 "," $3 "," $8}' | sort >run-values.csv
biomass=$(head -1 sweep-zero.csv | tr ',' '\n' | grep -nx BiomassD | cut -d: -f1)
[ "$(head -1 sweep-zero.csv | cut -d, -f15)" = statistic ] || fail "the sweep CSV's columns moved: $(head -1 sweep-zero.csv)"
for statistic in central q50; do
  awk -F, -v s=$statistic -v c="$biomass" 'NR > 1 && $15 == s {print $1 "," $2 "," $3 "," $c}' sweep-zero.csv |
    sort >sweep-$statistic.csv
  [ "$(wc -l <sweep-$statistic.csv)" -eq 99 ] || fail "the sweep CSV has not 99 $statistic rows"
  cmp -s sweep-$statistic.csv run-values.csv ||
    fail "the zero-spread sweep's $statistic is not the sweep: $(diff sweep-$statistic.csv run-values.csv | head -3)"
done

# With spread: a table per scenario with the target, banded panels, a banded trajectory and the
# convergence of one level.
sweep_view=(--scenario-type 0 --target "B_B0>=0.4")
trajectory_view=(--scenario-type 0 --trajectory BiomassD --for 0:0:5)
convergence_view=("${regulations[@]}" --convergence --for slot --variables B_B0)
"$fennow" ensemble --uncertainty u.json --draws 6 "${sweep_view[@]}" --csv sweep.csv --plot sweep.svg \
  >sweep.txt 2>sweep.err || fail "the sweep ensemble exited $?: $(cat sweep.err)"
[ "$(grep -c '^Scenario ' sweep.txt)" -eq 6 ] || fail "the sweep's table has not six scenarios"
grep -qF 'P(B_B0>=0.4)' sweep.txt || fail "the sweep's table has no probability column"
grep -qF '462 of 462 level simulations' sweep.err || fail "progress does not count the draws' level simulations"
[ "$(grep -c 'class="panel"' sweep.svg)" -eq 18 ] || fail "the sweep chart has not three variables x six scenarios"
grep -q 'class="area"' sweep.svg && grep -qF 'without uncertainty' sweep.svg || fail "the sweep chart lacks bands"
"$fennow" ensemble --uncertainty u.json --draws 6 "${trajectory_view[@]}" \
  --csv trajectory.csv --plot trajectory.svg >/dev/null 2>&1 || fail "the banded trajectory exited $?"
[ "$(head -1 trajectory.csv)" = "year,central,mean,q05,q10,q25,q50,q75,q90,q95" ] || fail "trajectory CSV header"
[ "$(wc -l <trajectory.csv)" -eq 151 ] || fail "the trajectory CSV has not 150 years"
grep -q 'class="area"' trajectory.svg || fail "the trajectory chart lacks bands"
"$fennow" ensemble --uncertainty u.json --draws 6 "${convergence_view[@]}" \
  --csv convergence.csv >convergence.txt 2>/dev/null || fail "the convergence view exited $?"
[ "$(grep -c '^B_B0,' convergence.csv)" -eq 6 ] || fail "the convergence CSV has not a row per number of draws"
grep -qF 'slot' convergence.txt || fail "the convergence view does not name its regulation"
# `--csv -` prints exactly the bytes `--csv FILE` wrote, in place of the table.
for view in sweep trajectory convergence; do
  declare -n args=${view}_view
  "$fennow" ensemble --uncertainty u.json --draws 6 "${args[@]}" --csv - >$view-stdout.csv 2>/dev/null ||
    fail "the $view view with --csv - exited $?"
  cmp -s $view.csv $view-stdout.csv || fail "the $view view's --csv - is not its CSV file: $(diff $view.csv $view-stdout.csv | head -3)"
done
for wrong in "--for 0:9:0 --trajectory BiomassD" "--for nowhere --convergence"; do
  # shellcheck disable=SC2086
  "$fennow" ensemble --uncertainty u.json --draws 2 --scenario-type 0 $wrong >/dev/null 2>wrong.err
  [ $? -eq 2 ] && grep -qF -- '--for' wrong.err || fail "'$wrong' was not refused naming --for: $(cat wrong.err)"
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
