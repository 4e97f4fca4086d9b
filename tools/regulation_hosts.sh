#!/usr/bin/env bash
# The same regulations through the command line, the R package and the web API give the same numbers,
# every column of the evaluation bit for bit (compared in hexadecimal floating point).
# Usage: tools/regulation_hosts.sh FENNOW R_LIBRARY
set -euo pipefail
fennow=$1
rlib=$2
work=$(mktemp -d)
server=""
trap 'rm -rf "$work"; [ -n "$server" ] && kill "$server" 2>/dev/null || true' EXIT

# Today's regulation and two proposals, for Pike with a mix of angler classes.
cat >"$work/regs.csv" <<'CSV'
name,min_size_cm,max_size_cm,bag,fingerlings,licence_density
today,45,,3,,
slot,50,80,3,,
stocked,60,,,200,4
CSV
"$fennow" evaluate --regulations "$work/regs.csv" --class-mix 50,30,20 --csv >"$work/cli.csv" 2>/dev/null

R_LIBS="$rlib" Rscript -e '
  library(fennow)
  regs <- utils::read.csv(commandArgs(TRUE)[1], stringsAsFactors = FALSE)
  e <- fennow_evaluate(regs, class_mix = c(50, 30, 20), progress = FALSE)$results
  out <- data.frame(name = e$name, status_quo = as.integer(e$status_quo))
  for (column in names(e)[-(1:2)]) out[[column]] <- ifelse(is.na(e[[column]]), "", sprintf("%a", e[[column]]))
  utils::write.csv(out, commandArgs(TRUE)[2], row.names = FALSE, quote = FALSE)
' "$work/regs.csv" "$work/r.csv"

"$fennow" serve --port 0 >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q 'http://' "$work/serve.log" && break; sleep 0.1; done
url=$(grep -o 'http://[^/ ]*' "$work/serve.log" | head -1)
curl -s -X POST -H 'Content-Type: application/json' "$url/api/evaluations" -d '{
  "settings": {"class_mix": 1, "class_percent": [50, 30, 20]},
  "regulations": [{"name": "today", "min_size_cm": 45, "bag": 3},
                  {"name": "slot", "min_size_cm": 50, "max_size_cm": 80, "bag": 3},
                  {"name": "stocked", "min_size_cm": 60, "fingerlings": 200, "licence_density": 4}]}' >"$work/web.json"

python3 - "$work/cli.csv" "$work/r.csv" "$work/web.json" <<'PY'
import csv, json, math, sys
def hexed(text):
    return "" if text == "" else float.fromhex(text).hex() if text.startswith(("0x", "-0x")) else float(text).hex()
cli = list(csv.DictReader(open(sys.argv[1])))
r = list(csv.DictReader(open(sys.argv[2])))
web = json.load(open(sys.argv[3]))
columns = web["columns"]
faults = 0
for i, row in enumerate(cli):
    for c, label in enumerate(columns):
        value = web["rows"][i][c]
        w = "" if value is None else float(value).hex()
        a, b = hexed(row[label]), hexed(r[i][label])
        # JSON has no NaN: the web API answers null where the others have no number.
        if a != b or (w != a and not (value is None and a in ("", float("nan").hex()))):
            faults += 1
            if faults <= 5: print(f"{row['name']} {label}: cli {a} r {b} web {w}", file=sys.stderr)
print(f"regulation hosts: {len(cli)} regulations x {len(columns)} columns", "differ" if faults else "identical in the command line, R and the web API")
sys.exit(1 if faults else 0)
PY
