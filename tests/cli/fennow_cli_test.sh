#!/usr/bin/env bash
# End-to-end checks of the command-line host. Usage: fennow_cli_test.sh CASE FENNOW WORKDIR
#   run      a type-0 Pike sweep fished by Class2 anglers: table on stdout, SVG chart, result tables
#   read     another table of that sweep without simulating (needs `run` first, same WORKDIR)
#   usage    bad option values exit 2 with a message naming the option, and nothing runs
#   missing  a read-back without result tables, or of tables that cannot be read, exits 1 naming the table
#   views    trajectory, tradeoff, grid and compare: their CSV, tables and charts
#   verdicts the settings of tests/data/setting_verdicts.tsv through `fennow check`: the library's verdict
#   interrupted  Ctrl-C, SIGTERM or SIGHUP during a sweep and a sweep that cannot write its files leave
#                the earlier files whole
set -u
case_name=$1
fennow=$2
workdir=$3

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_contains() {  # file text description
  grep -qF -- "$2" "$1" || fail "$3: expected '$2' in $(basename "$1")"
}
expect_absent() {
  if grep -qF -- "$2" "$1"; then fail "$3: did not expect '$2' in $(basename "$1")"; fi
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "--- stdout" >&2; cat "$out" >&2 || true
    echo "--- stderr" >&2; cat "$err" >&2 || true
    exit 1
  fi
  echo "ok: $case_name"
}

logs=$workdir.$case_name.logs
out=$logs/stdout
err=$logs/stderr
table=output/Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt

case "$case_name" in
run)
  rm -rf "$workdir" "$logs" && mkdir -p "$workdir" "$logs" && cd "$workdir" || exit 1
  "$fennow" run --species pike --scenario-type 0 --angler-class class2 --plot chart.svg >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "run exited $rc"
  expect_absent "$out" "Sim #" "the library's console lines stay off the screen"
  expect_absent "$err" "Sim #" "the library's console lines stay off the screen"
  expect_contains "$err" "66 of 66 level simulations" "progress"
  # One table per scenario, titled from the result table's header, 11 rows each.
  for title in "level      MSL_cm   Nd_lake_0" "level      USL_cm   Nd_lake_0" "level   Bag_Limit   Nd_lake_0" \
               "YOY_stock_density_Nha   Nd_lake_0" "NonYOY_stock_density_Nha   Nd_lake_0" "Scenario 5: adult stocking sweep"; do
    expect_contains "$out" "$title" "table titles"
  done
  rows=$(grep -cE '^ +([0-9]|10)  ' "$out")
  [ "$rows" -eq 66 ] || fail "expected 66 level rows, found $rows"
  [ -f "$table" ] && [ "$(wc -l <"$table")" -eq 67 ] || fail "$table should hold a header and 66 rows"
  # The library numbers the classes differently; the anglers must be the class the user named.
  class_tables=$(find output -name '*_final_output_*Class2_Harv_regsvar0lic5.txt' | wc -l)
  [ "$class_tables" -eq 12 ] || fail "expected the 12 angler tables of Class2, found $class_tables"
  python3 - chart.svg <<'EOF' || fail "chart.svg"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(sys.argv[1]).getroot()  # raises on a file that is not well-formed XML
panels = root.findall(".//s:g[@class='panel']", ns)
assert len(panels) == 6, f"{len(panels)} panels"
for panel in panels:
    texts = " ".join("".join(t.itertext()) for t in panel.iter("{http://www.w3.org/2000/svg}text"))
    assert "fish density (fish per ha)" in texts and "Nd_lake" not in texts, "y axis title in words"
    repetitions = panel.findall("s:g[@class='series']", ns)
    assert len(repetitions) == 1, f"{len(repetitions)} repetitions"
    for rep in repetitions:
        lines = rep.findall("s:polyline", ns)
        points = sum(len(line.get("points").split()) for line in lines)
        markers = [e for e in rep if e.get("class") == "point"]
        assert points == 11 and len(markers) == 11, f"{points} points, {len(markers)} markers"
titles = ["".join(t.itertext()) for t in root.iter("{http://www.w3.org/2000/svg}text") if t.get("class") == "x-title"]
assert titles == ["minimum size limit (cm)", "upper size limit (cm)", "bag limit (fish per angler and day)",
                  "fry stocking (fish per ha)", "fingerling stocking (fish per ha)", "adult stocking (fish per ha)"], titles
EOF
  # On one thread the sweep writes the very files it writes on every core.
  mkdir -p one-thread
  (cd one-thread && "$fennow" run --species pike --scenario-type 0 --angler-class class2 --jobs 1 >/dev/null 2>"$logs/jobs") ||
    fail "run --jobs 1 exited $?"
  expect_contains "$logs/jobs" "66 of 66 level simulations" "progress on one thread"
  diff -r output one-thread/output >/dev/null || fail "run --jobs 1 wrote other result files than on every core"
  ;;

read)
  mkdir -p "$logs" && cd "$workdir" || exit 1
  [ -f "$table" ] || { echo "FAIL: no sweep to read from (run the 'run' case first)" >&2; exit 1; }
  before=$(find output -type f -printf '%T@ %s %p\n' | sort)
  "$fennow" read --species pike --variable BiomassD >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "read exited $rc"
  expect_contains "$out" "Pike: BiomassD" "title"
  expect_contains "$out" "level      MSL_cm  BiomassD_0" "titles of the other table"
  expect_contains "$out" "Scenario 5: adult stocking sweep" "all scenarios, counted from 0"
  expect_absent "$out" "Sim #" "no simulation"
  expect_absent "$out" "reading file:" "library lines kept off the screen"
  expect_absent "$err" "level simulations" "no progress of a sweep"

  # The files' stand-ins are missing values: -1 of stocked fish where nothing is stocked and the upper
  # size limit 240 ("no upper limit") show as a dash in the table and an empty field in the CSV; a real
  # stocked value (fry stocking) and a real limit stay.
  "$fennow" read --species pike --variable aveL_stk --columns USL_cm,USL_cm,USL_cm,USL_cm >"$out" 2>"$err" \
    || fail "read of aveL_stk exited $?"
  expect_contains "$out" "    0           –           –" "stand-ins as dashes"
  expect_absent "$out" "240" "no upper limit as a dash"
  expect_absent "$out" "read back no values" "missing values are not an absent table"
  "$fennow" read --species pike --variable aveL_stk --columns USL_cm,USL_cm --csv >"$logs/missing" 2>"$err" \
    || fail "read --csv of aveL_stk exited $?"
  python3 - "$logs/missing" <<'EOF' || fail "stand-ins in the CSV"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert all(r["y"] == "" for r in rows if r["scenario"] in ("0", "1", "2")), rows[:2]
assert [r["x"] for r in rows if r["scenario"] == "0"] == [""] * 11
assert [r["x"] for r in rows if r["scenario"] == "1"][0] == "120"
fry = [r for r in rows if r["scenario"] == "3"]
assert all(float(r["y"]) > 0 for r in fry), fry[:2]
EOF

  # The CSV carries the same values as the table the library read: x from the chosen column, y from
  # the repetition's field (times 3 for CPUE_angler_x3).
  "$fennow" read -s 5 -V 9 -a class2 --columns Prop_MSL,5 --csv >"$logs/csv" 2>"$err" || fail "read --csv exited $?"
  python3 - "$logs/csv" output/Pike_final_output_CPUE_anglerClass2_Harv_regsvar0lic5.txt <<'EOF' || fail "csv values"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
table = [line.rstrip("\n").split(",") for line in open(sys.argv[2])][1:]
assert len(rows) == 66, len(rows)
columns = {0: 3, 1: 5, 2: 2, 3: 6, 4: 6, 5: 7}  # given for scenarios 0 and 1, the levers' columns after
for row in rows:
    scenario, level = int(row["scenario"]), int(row["level"])
    fields = table[scenario * 11 + level]
    assert float(row["x"]) == float(fields[columns[scenario]]), (row, fields)
    assert float(row["y"]) == float(fields[11]) * 3.0, (row, fields)
    assert row["y_label"] == "CPUE_angler_0", row
assert rows[0]["x_label"] == "Prop_MSL" and rows[11]["x_label"] == "USL_cm", rows[0]
EOF

  # --csv FILE writes the CSV that --csv alone prints and still shows the table; `species --csv NAME`,
  # written before --csv took a file, still means the species.
  "$fennow" read -s 5 -V 9 -a class2 --columns Prop_MSL,5 --csv series.csv >"$out" 2>"$err" || fail "read --csv FILE exited $?"
  cmp -s series.csv "$logs/csv" || fail "read --csv FILE wrote other CSV than read --csv"
  expect_contains "$out" "level    Prop_MSL" "the table beside the CSV file"
  expect_contains "$err" "fennow: CSV written to series.csv" "the CSV file named"
  rm -f series.csv
  "$fennow" species --csv pike >"$out" 2>"$err" || fail "species --csv pike exited $?"
  [ "$(sed -n 2p "$out" | cut -d, -f1,2)" = "5,pike" ] && [ "$(wc -l <"$out")" -eq 2 ] || fail "species --csv pike"
  [ -e pike ] && fail "species --csv pike wrote a file"

  "$fennow" read --verbose -n 1 --variable Harvest_D >"$out" 2>"$err" || fail "read --verbose exited $?"
  expect_contains "$out" "reading file: output/Pike_final_output_Harvest_D_Harv_regsvar0lic5.txt" "--verbose"
  expect_absent "$out" "Sim #" "no simulation"

  after=$(find output -type f -printf '%T@ %s %p\n' | sort)
  [ "$before" = "$after" ] || fail "a read-back changed the result files"
  ;;

views)
  rm -rf "$workdir" "$logs" && mkdir -p "$workdir" "$logs" && cd "$workdir" || exit 1
  # Trajectories: every level of every scenario as CSV, the first scenario as a chart; with --output-dir
  # the result tables too, so year 150 can be checked against them.
  "$fennow" trajectory -a class2 --csv traj.csv --plot traj.svg --output-dir tables >"$out" 2>"$err" \
    || fail "trajectory exited $?"
  expect_contains "$out" "Scenario 0: minimum size limit sweep" "trajectory table"
  expect_contains "$out" "year 101" "trajectory table"
  python3 - traj.csv traj.svg tables/Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt \
    tables/Pike_final_output_WTPClass2_Harv_regsvar0lic5.txt <<'EOF' || fail "trajectory files"
import csv, sys, xml.etree.ElementTree as ET
rows = list(csv.DictReader(open(sys.argv[1])))
assert len(rows) == 6 * 11 * 150, len(rows)
head = list(rows[0].keys())
assert head[:8] == ["scenario", "repetition", "level", "year", "lever", "lever_value", "axis", "axis_value"], head
assert "Nd_lake" in head and "Harvest_D" in head and "WTPClass2" in head, head
last = [r for r in rows if r["year"] == "150"]
assert len(last) == 66, len(last)
for path, column in ((sys.argv[3], "Nd_lake"), (sys.argv[4], "WTPClass2")):
    table = [line.rstrip("\n").split(",") for line in open(path)][1:]
    for r in last:
        field = table[int(r["scenario"]) * 11 + int(r["level"])][11]
        assert format(float(r[column]), ".6g") == field, (column, r["scenario"], r["level"], r[column], field)
assert all(r["WTPClass2"] == "" for r in rows if int(r["year"]) <= 100), "the angler values start in year 101"
assert all(r["Nd_lake"] != "" for r in rows), "density in every year"
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(sys.argv[2]).getroot()
panels = root.findall(".//s:g[@class='panel']", ns)
assert len(panels) == 1, len(panels)
series = panels[0].findall("s:g[@class='series']", ns)
assert len(series) == 11, len(series)
for s in series:
    points = sum(len(line.get("points").split()) for line in s.findall("s:polyline", ns))
    assert points == 150, points
assert len(panels[0].findall("s:rect[@class='band']", ns)) == 1
assert len(panels[0].findall("s:line[@class='rule']", ns)) == 1
EOF
  leftovers=$(ls -A | tr '\n' ' ')
  [ "$leftovers" = "tables traj.csv traj.svg " ] || fail "trajectory wrote more than asked: $leftovers"

  # A variable of the angling model: its years from 101 on fill the chart; a file that cannot be written
  # is named with the system's reason.
  "$fennow" trajectory --variable WTP --scenario-index 3 --plot wtp.svg --csv /dev/full >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "trajectory --csv /dev/full exited $rc, expected 1"
  expect_contains "$err" "cannot write the CSV /dev/full: No space left on device" "the system's reason"
  python3 - wtp.svg <<'EOF' || fail "wtp.svg"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
panel = ET.parse(sys.argv[1]).getroot().find(".//s:g[@class='panel']", ns)
series = panel.findall("s:g[@class='series']", ns)
assert len(series) == 11, len(series)
for s in series:
    points = [p for line in s.findall("s:polyline", ns) for p in line.get("points").split()]
    assert len(points) == 50, len(points)
ticks = [t.text for t in panel.findall("s:g[@class='ticks']/s:text", ns)]
assert ticks[0] == "95" and "150" in ticks, ticks
EOF
  rm -f wtp.svg

  # Trade-off: one series per scenario, a marker per level, the status quo ringed in each.
  "$fennow" tradeoff --x Harvest_D --y WTP --status-quo 2 --plot trade.svg >"$out" 2>"$err" || fail "tradeoff exited $?"
  expect_contains "$out" "   2*" "status quo marked"
  python3 - trade.svg <<'EOF' || fail "trade.svg"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(sys.argv[1]).getroot()
panels = root.findall(".//s:g[@class='panel']", ns)
assert len(panels) == 6, f"one panel per scenario: {len(panels)}"
series = [s for panel in panels for s in panel.findall("s:g[@class='series']", ns)]
assert len(series) == 6, len(series)
for s in series:
    markers = [e for e in s if e.get("class") == "point"]
    rings = [e for e in s if e.get("class") == "highlight"]
    labels = [e for e in s if e.get("class") == "point-label"]
    assert len(markers) == 11 and len(rings) == 1 and 1 <= len(labels) <= 11, (len(markers), len(rings), len(labels))
EOF

  # Grid: a heat map per scenario of a type with repetitions, a cell and its value per level and repetition.
  "$fennow" grid -t 4 --variable Harvest_D --plot grid.svg --csv >"$out" 2>"$err" || fail "grid exited $?"
  python3 - grid.svg "$out" <<'EOF' || fail "grid"
import csv, sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(sys.argv[1]).getroot()
panels = root.findall(".//s:g[@class='panel']", ns)
assert len(panels) == 3, len(panels)
for p in panels:
    assert p.get("data-kind") == "heat"
    assert len(p.findall(".//s:rect[@class='cell']", ns)) == 44
    assert len(p.findall(".//s:text[@class='cell-value']", ns)) == 44
rows = list(csv.DictReader(open(sys.argv[2])))
assert len(rows) == 3 * 4 * 11 and rows[0]["axis"] == "MSL" and rows[0]["lever"] == "Stk_fry", rows[0]
EOF

  # With its defaults, grid takes the first scenario type that has repetitions; --version names the build.
  "$fennow" grid >"$out" 2>"$err" || fail "grid with its defaults exited $?"
  expect_contains "$out" "scenario type 1," "grid's default scenario type"
  "$fennow" --version >"$out" 2>"$err" || fail "--version exited $?"
  grep -Eq '^fennow [0-9]+\.[0-9]+\.[0-9]+ ' "$out" || fail "--version printed: $(cat "$out")"

  # Compare: every percentage from its row's value and the status quo's.
  "$fennow" compare --csv >"$out" 2>"$err" || fail "compare --csv exited $?"
  python3 - "$out" <<'EOF' || fail "compare --csv"
import csv, math, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert len(rows) == 6 * 11 * 5, len(rows)
assert [r["variable"] for r in rows[::11][:5]] == ["Nd_lake", "Harvest_D", "trophy_catchGeneric", "WTPGeneric",
                                                    "Net_Benefit"], rows[0]
for r in rows:
    value, sq = float(r["value"]), float(r["status_quo_value"])
    if value == sq:
        assert float(r["percent_difference"]) == 0.0, r
    elif sq == 0.0:
        assert r["percent_difference"] == "", r
    else:
        assert math.isclose(float(r["percent_difference"]), 100.0 * (value - sq) / abs(sq), rel_tol=1e-12), r
EOF
  # The reference indicators of a sweep level are those of the same regulation evaluated alone.
  "$fennow" compare --variables B_B0,E_E0 --scenario-index 0 --csv >"$out" 2>"$err" || fail "compare B_B0 exited $?"
  "$fennow" evaluate --regulation "x: min_size_cm=48" --csv >"$out.eval" 2>"$err" || fail "evaluate exited $?"
  python3 - "$out" "$out.eval" <<'EOF' || fail "compare's reference indicators"
import csv, sys
level = {r["variable"]: r["value"] for r in csv.DictReader(open(sys.argv[1])) if r["level"] == "4"}
regulation = next(csv.DictReader(open(sys.argv[2])))
assert level == {"B_B0": regulation["B_B0"], "E_E0": regulation["E_E0"]}, (level, regulation["B_B0"])
EOF
  "$fennow" compare --variables Nd_lake,WTP --status-quo 3 --scenario-index 1 >"$out" 2>"$err" || fail "compare exited $?"
  expect_contains "$out" "Scenario 1: upper size limit sweep" "compare table"
  expect_contains "$out" "   3*" "status quo marked"
  expect_absent "$out" "Scenario 0:" "--scenario-index"
  # --scenario, the older spelling, counts from 1 and says which scenario that is.
  "$fennow" compare --variables Nd_lake,WTP --status-quo 3 --scenario 2 >"$logs/older" 2>"$err" || fail "compare --scenario exited $?"
  cmp -s "$out" "$logs/older" || fail "--scenario 2 is not --scenario-index 1"
  expect_contains "$err" "note: --scenario counts from 1; --scenario 2 is --scenario-index 1, the upper size limit sweep" \
    "the older spelling"
  # WTP and net benefit are 0 at the first minimum size limit level, and the trophy catch grows from
  # nearly 0: those changes are absolute, without a percent sign.
  "$fennow" compare --scenario-index 0 >"$out" 2>"$err" || fail "compare exited $?"
  python3 - "$out" <<'EOF' || fail "compare's changes"
import sys
lines = open(sys.argv[1]).read().splitlines()
head = next(i for i, l in enumerate(lines) if l.startswith("level"))
rows = [l.split() for l in lines[head + 1:head + 12]]
assert rows[1][-1] == "+0.418044" and rows[1][-3] == "+0.0836087", rows[1]     # from a status quo of 0
assert rows[1][3] == "-11.6%", rows[1]                                           # a percentage that says something
assert rows[9][7].startswith("+") and not rows[9][7].endswith("%"), rows[9]     # trophies: x3870 from nearly 0
assert rows[10][-1] == "-1.10677", rows[10]
EOF
  # The comparison as a chart (a panel per variable, a line per repetition, the status quo ringed) and
  # as a CSV file beside the table; the file holds what --csv - prints.
  "$fennow" compare -t 4 --scenario-index 0 --status-quo 2 --plot cmp.svg --csv cmp.csv >"$out" 2>"$err" \
    || fail "compare --plot exited $?"
  expect_contains "$out" "   2*" "the table beside the CSV file"
  "$fennow" compare -t 4 --scenario-index 0 --status-quo 2 --csv - >"$logs/compare" 2>"$err" || fail "compare --csv - exited $?"
  cmp -s cmp.csv "$logs/compare" || fail "compare --csv FILE wrote other CSV than --csv -"
  python3 - cmp.svg <<'EOF' || fail "cmp.svg"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
panels = ET.parse(sys.argv[1]).getroot().findall(".//s:g[@class='panel']", ns)
assert len(panels) == 5, f"one panel per variable: {len(panels)}"
for panel in panels:
    series = panel.findall("s:g[@class='series']", ns)
    assert len(series) == 4, f"one line per repetition: {len(series)}"
    for s in series:
        rings = [e for e in s if e.get("class") == "highlight"]
        markers = [e for e in s if e.get("class") == "point"]
        assert len(rings) == 1 and len(markers) == 11, (len(rings), len(markers))
    x = "".join(panel.find("s:text[@class='x-title']", ns).itertext())
    assert x == "fry stocking (fish per ha)", x
EOF
  rm -f cmp.svg cmp.csv
  [ -e output ] && fail "a view wrote result files without --output-dir"
  ;;

usage)
  rm -rf "$workdir" "$logs" && mkdir -p "$workdir" "$logs" && cd "$workdir" || exit 1
  # Each case: arguments | text the message must contain
  while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    "$fennow" $args >"$out" 2>"$err"
    rc=$?
    [ "$rc" -eq 2 ] || fail "'$args' exited $rc, expected 2"
    expect_contains "$err" "$message" "'$args'"
    [ -s "$out" ] && fail "'$args' printed results"
  done <<'CASES'
run --species salmon --plot chart.svg|species is 'salmon', accepted 1..9 or 11..13 (or pike, zander
run --species 10|species is 10, accepted 1..9 or 11..13
run --scenario-type 8|scenario_type is 8, accepted 0..7
run --jobs -1|threads is -1, accepted 0 (all cores) or more
run --stocking-interval 6|stocking_interval is 6, accepted 1, 2, 3, 4 or 5
run --growth 0.7|growth is 0.7, accepted 0.6, 0.8, 1 or 1.2
run --licences nan|licence_density is nan, accepted 0, or 1e-09 to 1000
read --variable 5|--variable: '5' is not an output variable; accepted values: Nd_lake (1)
read --variable biomassd2|--variable: 'biomassd2' is not an output variable (did you mean BiomassD?); accepted values: Nd_lake (1)
run --columns 4,12|--columns: '12' is not a result-table column
run --scenario-type 1 --series 4|--scenario-count: scenario type 1 has 3 scenarios
read --scenario-count 7|--scenario-count: '7' is not a scenario count; accepted values: 1 to 6
run --class-mix 50,30,120|class_mix is '50,30,120', accepted three whole numbers, each 0..100
run --class-mix 50,30,20 --variable WTP|--angler-class: with --class-mix the anglers are Class1, Class2 and Class3
run --habitat-productivity 2 --habitat-capacity 0.5|(one habitat change at a time)
species trout|'trout' is not a species
run --plot missing-dir/chart.svg|--plot: there is no directory missing-dir
trajectory --variable Foo|--variable: 'Foo' is not a trajectory variable of this sweep; accepted values: Nd_lake
trajectory --variable WTPClass2|(an angler variable alone, or followed by the class name of a group in use: Generic)
trajectory -t 1 --scenario 4|--scenario: scenario type 1 has 3 scenarios; accepted values: 1 to 3
trajectory -t 1 --scenario-index 3|--scenario-index: scenario type 1 has 3 scenarios; accepted values: 0 to 2
compare --scenario-index 1 --scenario 2|--scenario: give --scenario-index or its older spelling --scenario, not both
trajectory --csv missing-dir/t.csv|--csv: there is no directory missing-dir
trajectory --plot .|--plot: . is a directory; give the name of a file in it
tradeoff --x Harvest_D|--y is required
tradeoff --x Harvest_D --y Bogus --plot t.svg|--y: 'Bogus' is not an output variable of this sweep
tradeoff --x Harvest_D --y WTP --status-quo 11|--status-quo: '11' is not a level; accepted values: 0 to 10
grid -t 0 --plot g.svg|--scenario-type: scenario type 0 has no repetitions
grid -t 4 --scenario 0|--scenario: '0' is not a scenario number counted from 1; accepted values: 1 to 6
compare --csv missing-dir/c.csv|--csv: there is no directory missing-dir
run --csv .|--csv: . is a directory; give the name of a file in it
compare --variables Nd_lake,Bogus|--variables: 'Bogus' is not an output variable
compare --class-mix 50,30,20 --variables WTPGeneric|group in use: Class1, Class2, Class3)
|A subcommand is required; the subcommands are: run, read, species, trajectory
runn --species pike|fennow: 'runn' is not a subcommand (did you mean run?); the subcommands are: run, read, species, trajectory
run --specis pike|fennow: --specis is not an option of `run` (did you mean --species?)
run --species pyke|species is 'pyke' (did you mean pike?), accepted 1..9 or 11..13
run --angler-class clas2|angler_class is 'clas2' (did you mean class2?), accepted
species pik|'pik' is not a species (did you mean pike?); accepted values: pike, zander
run --columns MSL_cn|--columns: 'MSL_cn' is not a result-table column (did you mean MSL_cm?); accepted values
tradeoff --x harvest_d --y WTP|--x: 'harvest_d' is not an output variable of this sweep (did you mean Harvest_D?)
compare --variables Nd_lake,WTPGenric|(did you mean WTPGeneric?); accepted values
run --lever min_sise_cm --values 1,2|--lever: 'min_sise_cm' is not a regulation field (did you mean min_size_cm?); accepted values: min_size_cm,
evaluate --regulation x:min_sise_cm=45|'min_sise_cm=45' is not field=value (did you mean min_size_cm?) with a field of min_size_cm
evaluate --regulation today:bag=3 --status-quo tody|there is no regulation 'tody' (did you mean today?); the regulations are 'today'

run --licences 1e300|licence_density is 1e+300, accepted 0, or 1e-09 to 1000
trajectory --licences 1e300|licence_density is 1e+300, accepted 0, or 1e-09 to 1000
CASES
  leftovers=$(ls -A)
  [ -z "$leftovers" ] || fail "a rejected command wrote files: $leftovers"
  ;;

verdicts)
  rm -rf "$workdir" "$logs" && mkdir -p "$workdir" "$logs" && cd "$workdir" || exit 1
  table_file="$(dirname "$0")/../data/setting_verdicts.tsv"
  rows=0
  while IFS=$'\t' read -r settings verdict; do
    case "$settings" in ''|'#'*) continue ;; esac
    rows=$((rows + 1))
    args=()
    IFS='|' read -ra pairs <<<"${settings// & /|}"
    for pair in "${pairs[@]}"; do
      name=${pair%%=*}
      args+=("--${name//_/-}" "${pair#*=}")
    done
    "$fennow" check "${args[@]}" >"$out" 2>"$err"
    rc=$?
    if [ "$verdict" = accepted ]; then
      [ "$rc" -eq 0 ] || fail "'$settings' exited $rc: $(cat "$err")"
    else
      [ "$rc" -eq 2 ] || fail "'$settings' exited $rc, expected 2"
      [ "$(head -n 1 "$err")" = "$verdict" ] || fail "'$settings': '$(head -n 1 "$err")' instead of '$verdict'"
    fi
  done <"$table_file"
  [ "$rows" -ge 20 ] || fail "only $rows rows in $table_file"
  ;;

interrupted)
  rm -rf "$workdir" "$logs" && mkdir -p "$workdir" "$logs" && cd "$workdir" || exit 1
  # The files of an earlier sweep; the sweeps below write files of the same names with other numbers.
  "$fennow" run -t 4 >/dev/null 2>"$err" || fail "the first sweep exited $?"
  earlier=$(cd output && sha256sum -- * | sort)
  [ "$(ls output | wc -l)" -eq 52 ] || fail "expected the 52 files of a type-4 sweep"
  still_earlier() {  # description
    [ "$(cd output && sha256sum -- * | sort)" = "$earlier" ] || fail "$1: the earlier result files changed"
    if ls -A output | grep -q '^\.fennow-'; then fail "$1: temporary files left in output/"; fi
    [ -s "$out" ] && fail "$1: a table was shown"
  }

  # Ctrl-C, SIGTERM and SIGHUP once the sweep is under way: the hook (FENNOW_SIGNAL_HOOK) sends the
  # signal as the sweep opens its first temporary file, at its first level.
  if [ -n "${FENNOW_SIGNAL_HOOK:-}" ]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    while IFS='|' read -r signal status words; do
      LD_PRELOAD=$FENNOW_SIGNAL_HOOK FENNOW_HOOK_CALLS=open FENNOW_HOOK_AT=1 FENNOW_HOOK_SIGNAL=$signal \
        "$fennow" run -t 4 --growth 0.8 >"$out" 2>"$err"
      rc=$?
      [ "$rc" -eq "$status" ] || fail "$words: exited $rc, expected $status"
      expect_contains "$err" "fennow: $words: the run was cancelled after " "$words"
      expect_contains "$err" "; the result files in output/ are those from before it" "$words"
      still_earlier "$words"
    done <<'SIGNALS'
2|130|interrupted
15|143|interrupted by SIGTERM
1|129|interrupted by SIGHUP
SIGNALS
  else
    echo "note: FENNOW_SIGNAL_HOOK is not set; the signals during a sweep are not tried"
  fi

  # No file may grow beyond 64 KiB, as on a full disk: the sweep stops at the first file it cannot write.
  (trap '' XFSZ; ulimit -f 64; exec "$fennow" run -t 4 --growth 0.8) >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "a file not written: exited $rc, expected 1"
  expect_contains "$err" "fennow: the sweep did not run to its end: cannot write result file output/Pike_final_output_" \
    "a file not written"
  expect_contains "$err" ": File too large; the result files in output/ are those from before it" "a file not written"
  still_earlier "a file not written"
  ;;

missing)
  rm -rf "$workdir" "$logs" && mkdir -p "$workdir" "$logs" && cd "$workdir" || exit 1
  "$fennow" read --species zander --variable CPUE_angler --angler-class class2 >"$out" 2>"$err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "read without tables exited $rc, expected 1"
  expect_contains "$err" "no result table output/Zander_final_output_CPUE_anglerClass2_Harv_regsvar0lic5.txt" \
    "names the missing table"
  [ -s "$out" ] && fail "printed results without a table"
  [ -e output ] && fail "a read-back created output/"

  # Tables that open but cannot be read: a directory, and a link to an endless line.
  mkdir -p output/$(basename "$table")
  ln -s /dev/zero output/Pike_final_output_Harvest_D_Harv_regsvar0lic5.txt
  while IFS='|' read -r variable reason; do
    "$fennow" read --species pike --variable "$variable" >"$out" 2>"$err"
    rc=$?
    [ "$rc" -eq 1 ] || fail "read of $variable exited $rc, expected 1"
    expect_contains "$err" "fennow: cannot read the result table output/Pike_final_output_${variable}_Harv_regsvar0lic5.txt: $reason" \
      "names the table and why"
    [ -s "$out" ] && fail "printed results of $variable"
  done <<'CASES'
Nd_lake|Is a directory
Harvest_D|a line is longer than 1048576 bytes
CASES
  ;;

*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
finish
