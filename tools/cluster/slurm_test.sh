#!/usr/bin/env bash
# The cluster test: a single-node Slurm of its own (munge on a private socket, slurmctld and slurmd on
# free private ports, every file below one temporary directory, no systemd, nothing of /etc/slurm or
# /run/munge), then
#   (a) an R batch through future.batchtools::batchtools_slurm, one job per chunk, equal to the same
#       batch run sequentially (tables in memory and result files byte for byte), and an R ensemble in
#       4 jobs of blocks of draws, identical to the one run on this machine,
#   (b) a command-line batch as a job array (sbatch --array, one share per task), merged, equal to the
#       whole batch file run at once, byte for byte, and
#   (c) an ensemble as a job array of 4 blocks of draws joined by a job that waits for them, equal to
#       the ensemble run on one machine: every draw, the summaries and the printed table, byte for byte.
# Every daemon it started is stopped by its process id when it ends, also when it fails.
#   slurm_test.sh FENNOW RLIB     (FENNOW: the command line; RLIB: an R library holding fennow)
# Needs root (slurmd runs the jobs as root here) and Debian's slurm-wlm, munge and
# r-cran-future.batchtools (tools/dev.sh cluster installs them).
set -euo pipefail
fennow=$(realpath "$1")
rlib=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
started=$SECONDS

if [[ "$(id -u)" -ne 0 ]]; then
  echo "cluster: the single-node Slurm runs its jobs as root; run the test as root" >&2
  exit 1
fi

S=$(mktemp -d "${TMPDIR:-/tmp}/fennow-cluster.XXXXXX")
chmod 755 "$S"
mkdir -p "$S/munge" "$S/spool/ctld" "$S/spool/d" "$S/log" "$S/work"
pids=()
names=()

# Cancels what is still queued, then stops the daemons in reverse order, each by its process id, and
# checks that none is left.
stop_all() {
  local status=$?
  if ((${#pids[@]} > 2)); then
    local jobs
    jobs=$(squeue -h -o %i 2>/dev/null || true)
    [[ -n "$jobs" ]] && scancel $jobs 2>/dev/null || true
    for _ in $(seq 50); do [[ -z "$(squeue -h 2>/dev/null)" ]] && break; sleep 0.1; done
  fi
  local k p
  for ((k = ${#pids[@]} - 1; k >= 0; k--)); do kill "${pids[k]}" 2>/dev/null || true; done
  for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
    p=${pids[k]}
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$p" 2>/dev/null; then
      echo "cluster: ${names[k]} (pid $p) did not stop; killing it" >&2
      kill -9 "$p" 2>/dev/null || true
      status=1
    fi
  done
  if ((status == 0)); then
    rm -rf "$S"
  else
    echo "cluster: FAILED; the daemons' logs are in $S/log" >&2
  fi
  exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start() {  # name command...
  local name=$1
  shift
  setsid "$@" </dev/null >"$S/log/$name.out" 2>&1 &
  pids+=($!)
  names+=("$name")
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# ---- munge on a private socket ----
mungekey --create --keyfile="$S/munge/munge.key" --force
chmod 600 "$S/munge/munge.key"
start munged munged --foreground --force --socket="$S/munge/munge.sock" --key-file="$S/munge/munge.key" \
  --log-file="$S/log/munged.log" --pid-file="$S/munge/munged.pid" --seed-file="$S/munge/munged.seed"
for _ in $(seq 50); do [[ -S "$S/munge/munge.sock" ]] && break; sleep 0.1; done
munge --socket="$S/munge/munge.sock" -n | unmunge --socket="$S/munge/munge.sock" >/dev/null

# ---- slurmctld and slurmd on free ports ----
host=$(hostname -s)
cpus=$(nproc)
((cpus > 4)) && cpus=4
ctld_port=$(free_port)
d_port=$(free_port)
while [[ "$d_port" == "$ctld_port" ]]; do d_port=$(free_port); done
cat >"$S/slurm.conf" <<CONF
ClusterName=fennowtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$S/munge/munge.sock
StateSaveLocation=$S/spool/ctld
SlurmdSpoolDir=$S/spool/d
SlurmctldPidFile=$S/slurmctld.pid
SlurmdPidFile=$S/slurmd.pid
SlurmctldLogFile=$S/log/slurmctld.log
SlurmdLogFile=$S/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1
MessageTimeout=20
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=1000 State=UNKNOWN
PartitionName=debug Nodes=$host Default=YES MaxTime=10 State=UP
CONF
export SLURM_CONF="$S/slurm.conf"
start slurmctld slurmctld -D -i
for _ in $(seq 100); do scontrol ping 2>/dev/null | grep -q UP && break; sleep 0.1; done
start slurmd slurmd -D
for _ in $(seq 150); do sinfo -h -o %T 2>/dev/null | grep -q idle && break; sleep 0.2; done
sinfo -h -o %T | grep -q idle || { echo "cluster: the node never became idle" >&2; exit 1; }
echo "cluster: single-node Slurm up ($cpus CPUs, ports $ctld_port and $d_port) after $((SECONDS - started)) s"

# Waits for a job (array) to leave the queue.
wait_job() {
  local job=$1
  for _ in $(seq 600); do
    [[ -z "$(squeue -h -j "$job" 2>/dev/null)" ]] && return 0
    sleep 0.2
  done
  echo "cluster: job $job did not end within two minutes" >&2
  return 1
}

# ---- (a) R through future.batchtools ----
cd "$S/work"
submitted_before=$(grep -c "_slurm_rpc_submit_batch_job" "$S/log/slurmctld.log" || true)
R_LIBS="$rlib" timeout 150 Rscript "$here/batch_on_slurm.R" "$S/work/r" "$here/fennow-slurm.tmpl"
submitted=$(($(grep -c "_slurm_rpc_submit_batch_job" "$S/log/slurmctld.log" || true) - submitted_before))
((submitted == 8)) || { echo "cluster: R submitted $submitted Slurm jobs, expected 8" >&2; exit 1; }
diff -r "$S/work/r/sequential" "$S/work/r/slurm" >/dev/null ||
  { echo "cluster: the R batch's result files from Slurm differ from the sequential ones" >&2; exit 1; }

# ---- (b) the command line as a job array ----
cat >batch.csv <<'CSV'
species,licences,scenario-type,class-mix
pike,5,0,
perch,2.5,1,50 30 20
carp,7,0,
zander,4,0,
eel-stocked,,0,
roach,3,0,
CSV
"$fennow" batch batch.csv --out whole --jobs 2 2>/dev/null
cat >array.sh <<JOB
#!/bin/bash
#SBATCH --array=1-3
#SBATCH --cpus-per-task=1
#SBATCH --output=array-%a.log
exec "$fennow" batch batch.csv --shard "\$SLURM_ARRAY_TASK_ID/3" --out "shares/\$SLURM_ARRAY_TASK_ID" --jobs 1
JOB
job=$(sbatch --parsable --chdir="$S/work" array.sh)
wait_job "$job"
"$fennow" batch merge shares/1 shares/2 shares/3 --out merged 2>/dev/null ||
  { echo "cluster: merging the job array's shares failed:" >&2; cat array-*.log >&2; exit 1; }
diff -r whole merged >/dev/null ||
  { echo "cluster: the merged job array differs from the whole batch run at once" >&2; exit 1; }
echo "cluster: a job array of 3 shares of 6 sweeps, merged, equals the whole batch byte for byte"

# ---- (c) an ensemble as a job array of 4 blocks of draws, joined by a job that waits for them ----
cat >u.json <<'JSON'
{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},
 "angling.catchability": {"dist": "lognormal", "cv": 0.2},
 "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}
JSON
ensemble=(ensemble --uncertainty u.json --seed 11 --regulation "today: min_size_cm=45, bag=3"
  --regulation "slot: min_size_cm=50, max_size_cm=80, bag=3" --target "B_B0>=0.4")
"$fennow" "${ensemble[@]}" --draws 24 -j 2 --csv ensemble-whole.csv --block ensemble-whole.block \
  >ensemble-whole.txt 2>/dev/null
mkdir -p blocks
command=$(printf '%q ' "$fennow" "${ensemble[@]}")
cat >blocks.sh <<JOB
#!/bin/bash
#SBATCH --array=1-4
#SBATCH --cpus-per-task=1
#SBATCH --output=blocks-%a.log
exec $command --first-draw \$(( (SLURM_ARRAY_TASK_ID - 1) * 6 + 1 )) --draws 6 -j 1 \
  --block "blocks/\$SLURM_ARRAY_TASK_ID.block" >/dev/null
JOB
cat >join.sh <<JOB
#!/bin/bash
#SBATCH --output=join.log
exec $command --draws 24 --join blocks/*.block --csv ensemble-joined.csv --block ensemble-joined.block \
  >ensemble-joined.txt
JOB
blocks_job=$(sbatch --parsable --chdir="$S/work" blocks.sh)
join_job=$(sbatch --parsable --chdir="$S/work" --dependency="afterok:$blocks_job" join.sh)
wait_job "$join_job"
for kind in csv block txt; do
  cmp -s "ensemble-whole.$kind" "ensemble-joined.$kind" ||
    { echo "cluster: the ensemble joined from 4 Slurm jobs differs from one machine's ($kind):" >&2
      cat blocks-*.log join.log >&2; exit 1; }
done
echo "cluster: an ensemble of 24 draws in 4 Slurm jobs, joined, equals one machine's bit for bit"
echo "cluster: passed in $((SECONDS - started)) s"
