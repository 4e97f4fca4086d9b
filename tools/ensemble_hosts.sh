#!/usr/bin/env bash
# The same ensemble (three regulations, uncertain growth, catchability and recruitment, one seed)
# through the command line, the R package and the web API gives the same numbers: the run without
# uncertainty, every statistic of every column and the probability of a target, bit for bit. So do a
# sweep's ensemble and a convergence view through the command line and R.
# Usage: tools/ensemble_hosts.sh FENNOW R_LIBRARY
set -euo pipefail
fennow=$1
rlib=$2
work=$(mktemp -d)
server=""
trap 'rm -rf "$work"; [ -n "$server" ] && kill "$server" 2>/dev/null || true' EXIT

cat >"$work/regs.csv" <<'CSV'
name,min_size_cm,max_size_cm,bag,fingerlings
today,45,,3,
slot,50,80,3,
stocked,60,,,200
CSV
uncertainty='{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1}, "angling.catchability": {"dist": "lognormal", "cv": 0.2}, "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}'
echo "$uncertainty" >"$work/u.json"
"$fennow" ensemble --regulations "$work/regs.csv" --uncertainty "$work/u.json" --draws 24 --seed 3 \
  --target "B_B0>=0.4" --csv "$work/cli.csv" >/dev/null 2>&1

"$fennow" ensemble --scenario-type 1 --uncertainty "$work/u.json" --draws 8 --seed 3 --target "B_B0>=0.4" \
  --csv "$work/cli-sweep.csv" >/dev/null 2>&1
"$fennow" ensemble --regulations "$work/regs.csv" --uncertainty "$work/u.json" --draws 24 --seed 3 --convergence \
  --for slot --variables B_B0,Harvest_D --csv "$work/cli-convergence.csv" >/dev/null 2>&1

R_LIBS="$rlib" Rscript -e '
  library(fennow)
  a <- commandArgs(TRUE)
  hexed <- function(v) ifelse(is.na(v), "", sprintf("%a", v))
  s <- fennow_ensemble(scenario_type = 1, uncertainty = a[1], draws = 8, seed = 3, targets = "B_B0>=0.4",
                       progress = FALSE)
  values <- setdiff(names(s$summary), c("name", "scenario", "repetition", "level", "statistic", "quantile"))
  central <- s$central
  central$statistic <- "central"
  rows <- rbind(central[c("scenario", "repetition", "level", "statistic", values)],
                s$summary[c("scenario", "repetition", "level", "statistic", values)])
  for (column in values) rows[[column]] <- hexed(rows[[column]])
  rows[["P(B_B0>=0.4)"]] <- hexed(s$probabilities$probability[match(paste(rows$scenario, rows$repetition, rows$level),
    paste(s$probabilities$scenario, s$probabilities$repetition, s$probabilities$level))])
  utils::write.csv(rows, a[2], row.names = FALSE, quote = FALSE)
  regs <- utils::read.csv(a[3], stringsAsFactors = FALSE)
  e <- fennow_ensemble(regs, uncertainty = a[1], draws = 24, seed = 3, progress = FALSE)
  c <- fennow_convergence(e, name = "slot", variables = c("B_B0", "Harvest_D"))
  for (column in c("n", "mean", "q10", "q50", "q90")) c[[column]] <- hexed(c[[column]])
  utils::write.csv(as.data.frame(unclass(c))[c("variable", "n", "mean", "q10", "q50", "q90")], a[4],
                   row.names = FALSE, quote = FALSE)
' "$work/u.json" "$work/r-sweep.csv" "$work/regs.csv" "$work/r-convergence.csv"

python3 - "$work/cli-sweep.csv" "$work/r-sweep.csv" "$work/cli-convergence.csv" "$work/r-convergence.csv" <<'PY'
import csv, sys
def hexed(text):
    return "" if text in ("", "NA") else float.fromhex(text).hex() if text.startswith(("0x", "-0x")) else float(text).hex()
cli = list(csv.DictReader(open(sys.argv[1])))
# R counts scenarios and repetitions from 1.
r = {(int(row["scenario"]) - 1, int(row["repetition"]) - 1, int(row["level"]), row["statistic"]): row
     for row in csv.DictReader(open(sys.argv[2]))}
faults = 0
columns = [c for c in next(iter(r.values())).keys() if c not in ("scenario", "repetition", "level", "statistic")]
for row in cli:
    key = (int(row["scenario"]), int(row["repetition"]), int(row["level"]), row["statistic"])
    for label in columns:
        a, b = hexed(row[label]), hexed(r[key][label])
        if a != b and not (a == float("nan").hex() and b == ""):
            faults += 1
            if faults <= 5: print(f"{key} {label}: cli {a} r {b}", file=sys.stderr)
print(f"sweep ensemble hosts: {len(cli)} rows x {len(columns)} columns",
      "differ" if faults else "identical in the command line and R")
cli = list(csv.DictReader(open(sys.argv[3])))
r = list(csv.DictReader(open(sys.argv[4])))
bad = len(cli) != len(r) or any(hexed(a[k]) != hexed(b[k]) for a, b in zip(cli, r) for k in ("n", "mean", "q10", "q50", "q90"))
print(f"convergence hosts: {len(cli)} rows", "differ" if bad else "identical in the command line and R")
sys.exit(1 if faults or bad else 0)
PY

R_LIBS="$rlib" Rscript -e '
  library(fennow)
  a <- commandArgs(TRUE)
  regs <- utils::read.csv(a[1], stringsAsFactors = FALSE)
  e <- fennow_ensemble(regs, uncertainty = a[2], draws = 24, seed = 3, targets = "B_B0>=0.4", progress = FALSE)
  central <- e$central
  central$statistic <- "central"
  rows <- rbind(central[c("name", "statistic", setdiff(names(e$central), c("name", "regulation")))],
                e$summary[c("name", "statistic", setdiff(names(e$central), c("name", "regulation")))])
  hexed <- function(v) ifelse(is.na(v), "", sprintf("%a", v))
  for (column in names(rows)[-(1:2)]) rows[[column]] <- hexed(rows[[column]])
  rows[["P(B_B0>=0.4)"]] <- hexed(e$probabilities$probability[match(rows$name, e$probabilities$name)])
  utils::write.csv(rows, a[3], row.names = FALSE, quote = FALSE)
' "$work/regs.csv" "$work/u.json" "$work/r.csv"

"$fennow" serve --port 0 >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q 'http://' "$work/serve.log" && break; sleep 0.1; done
url=$(grep -o 'http://[^/ ]*' "$work/serve.log" | head -1)
curl -s -X POST -H 'Content-Type: application/json' "$url/api/evaluations" -d '{
  "regulations": [{"name": "today", "min_size_cm": 45, "bag": 3},
                  {"name": "slot", "min_size_cm": 50, "max_size_cm": 80, "bag": 3},
                  {"name": "stocked", "min_size_cm": 60, "fingerlings": 200}],
  "ensemble": {"draws": 24, "seed": 3, "targets": ["B_B0>=0.4"], "uncertainty": '"$uncertainty"'}}' >"$work/web.json"

python3 - "$work/cli.csv" "$work/r.csv" "$work/web.json" <<'PY'
import csv, json, sys
def hexed(text):
    return "" if text in ("", "NA") else float.fromhex(text).hex() if text.startswith(("0x", "-0x")) else float(text).hex()
cli = list(csv.reader(open(sys.argv[1])))
r = {(row["name"], row["statistic"]): row for row in csv.DictReader(open(sys.argv[2]))}
web = json.load(open(sys.argv[3]))
header, cli = cli[0], cli[1:]
columns = web["columns"]
stats = web["ensemble"]["statistics"]
faults = 0
for row in cli:
    name, statistic = row[0], row[2]
    regulation = web["names"].index(name)
    webRow = web["rows"][regulation] if statistic == "central" else \
        web["ensemble"]["summary"][regulation * len(stats) + stats.index(statistic)]
    for c, label in enumerate(header[3:], start=3):
        if label.startswith("P("):
            w = float(web["ensemble"]["probabilities"][0]["values"][regulation]).hex()
        else:
            value = webRow[columns.index(label)]
            w = "" if value is None else float(value).hex()
        a, b = hexed(row[c]), hexed(r[(name, statistic)][label])
        if a != b or (w != a and not (w == "" and a in ("", float("nan").hex()))):
            faults += 1
            if faults <= 5: print(f"{name} {statistic} {label}: cli {a} r {b} web {w}", file=sys.stderr)
print(f"ensemble hosts: {len(cli)} rows x {len(header) - 3} columns", "differ" if faults else "identical in the command line, R and the web API")
sys.exit(1 if faults else 0)
PY
