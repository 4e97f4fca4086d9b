#!/usr/bin/env bash
# A profile with its own growth, maturation, catchability and stocking costs gives the same sweep
# through the command line, the R package and the web API: every trajectory value of every level
# simulation, year and column, bit for bit (compared in hexadecimal floating point).
# Usage: tools/profile_hosts.sh FENNOW R_LIBRARY
set -euo pipefail
fennow=$1
rlib=$2
work=$(mktemp -d)
server=""
trap 'rm -rf "$work"; [ -n "$server" ] && kill "$server" 2>/dev/null || true' EXIT

"$fennow" profile export pike -o "$work/pike.json" 2>/dev/null
python3 - "$work/pike.json" "$work/lake.json" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
p["name"] = "Home lake pike"
p["biology"]["growthIncrement"] = 21.5
p["biology"]["matIntercept"] = 40.25
p["angling"]["catchability"] = 0.013
p["stocking"]["costCoef"] = 0.0125
json.dump(p, open(sys.argv[2], "w"), indent=2)
PY
"$fennow" trajectory --profile "$work/lake.json" --csv "$work/cli.csv" >/dev/null 2>&1
"$fennow" trajectory --species pike --csv "$work/pike.csv" >/dev/null 2>&1

R_LIBS="$rlib" Rscript -e '
  library(fennow)
  a <- commandArgs(TRUE)
  x <- fennow_sweep(profile = fennow_profile_read(a[1]), trajectories = TRUE, progress = FALSE)
  t <- as.data.frame(x, what = "trajectories")
  column <- paste0(t$variable, ifelse(is.na(t$angler_class), "", t$angler_class))
  value <- ifelse(is.na(t$value), "", sprintf("%a", t$value))
  writeLines(paste(t$scenario, t$level, t$year, column, value), a[2])
' "$work/lake.json" "$work/r.txt"

"$fennow" serve --port 0 >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q 'http://' "$work/serve.log" && break; sleep 0.1; done
url=$(grep -o 'http://[^/ ]*' "$work/serve.log" | head -1)
python3 - "$url" "$work/lake.json" "$work" <<'PY'
import json, sys, time, urllib.request
url, profile, work = sys.argv[1], json.load(open(sys.argv[2])), sys.argv[3]
def get(path):
    return urllib.request.urlopen(url + path).read().decode()
body = json.dumps({"profile": profile, "scenario_type": 0}).encode()
id = json.loads(urllib.request.urlopen(urllib.request.Request(url + "/api/sweeps", body, method="POST")).read())["id"]
while (state := json.loads(get(f"/api/sweeps/{id}")))["state"] in ("queued", "running"):
    time.sleep(0.05)
assert state["state"] == "done", state
with open(f"{work}/web.csv", "w") as out:
    for s in range(len(state["scenarios"])):
        text = get(f"/api/sweeps/{id}/trajectories?scenario={s}&format=csv")
        out.write(text if s == 0 else text.split("\n", 1)[1])
PY

python3 - "$work/cli.csv" "$work/web.csv" "$work/r.txt" "$work/pike.csv" <<'PY'
import csv, sys
first = ("scenario", "repetition", "level", "year", "lever", "lever_value", "axis", "axis_value")
# Scenarios numbered from 0, whatever the first number of the file.
def values(path):
    rows = list(csv.DictReader(open(path)))
    scenario_from = min(int(row["scenario"]) for row in rows)
    out = set()
    for row in rows:
        for column, text in row.items():
            if column in first: continue
            out.add(f"{int(row['scenario']) - scenario_from} {row['level']} {row['year']} {column} {'' if text == '' else float(text).hex()}")
    return out
def r_values(path):
    lines = [line.rstrip("\n").split(" ") for line in open(path)]
    scenario_from = min(int(fields[0]) for fields in lines)
    out = set()
    for scenario, *key, value in lines:
        out.add(" ".join([str(int(scenario) - scenario_from)] + key + ["" if value == "" else float.fromhex(value).hex()]))
    return out
cli, web, r, pike = values(sys.argv[1]), values(sys.argv[2]), r_values(sys.argv[3]), values(sys.argv[4])
faults = 0
for name, other in (("the web API", web), ("R", r)):
    if other != cli:
        faults += 1
        print(f"profile hosts: {name} differs from the command line in {len(other ^ cli)} values, e.g. {sorted(other ^ cli)[:3]}", file=sys.stderr)
if cli == pike:
    faults += 1
    print("profile hosts: the changed profile gives the built-in Pike's numbers", file=sys.stderr)
print(f"profile hosts: {len(cli)} trajectory values of a changed profile",
      "differ" if faults else "identical in the command line, R and the web API")
sys.exit(1 if faults else 0)
PY
