#!/usr/bin/env bash
# A sweep's result files are one set, whatever happens while they are put in place.
# Usage: commit_test.sh CASE FENNOW HOOK WORKDIR   (HOOK: the signal_hook library, for LD_PRELOAD)
#   crash   the command line killed at every rename, removal and record write of a commit: after the
#           next `fennow read` the directory holds the whole old set or the whole new one, and no
#           temporary file
#   shared  a sweep stopped halfway through its commit, a second sweep and a read-back into the same
#           directory: the second waits, and the set left is wholly its own
set -u
case_name=$1
fennow=$2
hook=$3
workdir=$4

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# The hook comes before the sanitizer runtime in the sanitizer build.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

rm -rf "$workdir" && mkdir -p "$workdir" && cd "$workdir" || exit 1
log=$workdir/log
set_state() { (cd "$1" && sha256sum -- * | sort); }  # names and contents of a set, hidden files aside
hidden_files() { ls -A "$1" | grep '^\.fennow' || true; }

# Writes the set of a sweep with these options into its own directory; prints the directory.
reference_set() {  # name options...
  local name=$1
  shift
  mkdir -p "$workdir/$name/output"
  (cd "$workdir/$name" && "$fennow" run "$@" >/dev/null 2>"$log") || fail "the sweep $* exited $?"
  echo "$workdir/$name/output"
}

old=$(reference_set old -t 0)
new=$(reference_set new -t 0 --growth 0.8)
old_state=$(set_state "$old")
new_state=$(set_state "$new")
[ "$old_state" != "$new_state" ] || fail "the two sweeps must write different numbers"
[ "$(ls "$old" | sort)" = "$(ls "$new" | sort)" ] || fail "the two sweeps must write files of the same names"

case "$case_name" in
crash)
  mkdir -p run && cd run || exit 1
  # The calls the hook counts in a whole commit over the old set.
  rm -rf output && cp -a "$old" output
  LD_PRELOAD=$hook FENNOW_HOOK_COUNT=$workdir/count "$fennow" run -t 0 --growth 0.8 >/dev/null 2>"$log" ||
    fail "the counted sweep exited $?"
  calls=$(cat "$workdir/count")
  [ "$calls" -gt 80 ] || fail "only $calls calls counted: the hook does not see the commit"
  olds=0 news=0 completed=0
  for n in $(seq 1 "$calls"); do
    rm -rf output && cp -a "$old" output
    # (The shell's own line about the killed program is dropped.)
    { LD_PRELOAD=$hook FENNOW_HOOK_AT=$n "$fennow" run -t 0 --growth 0.8 >/dev/null 2>"$log"; } 2>/dev/null
    rc=$?
    [ "$rc" -eq 137 ] || { fail "call $n: the sweep exited $rc, not killed"; continue; }
    record=$(ls -A output | grep -c '\.commit$')
    "$fennow" read --variable Harvest_D >"$workdir/read" 2>"$log"
    rc=$?
    [ "$rc" -eq 0 ] || fail "call $n: fennow read exited $rc: $(cat "$log")"
    state=$(set_state output)
    if [ "$state" = "$old_state" ]; then
      olds=$((olds + 1))
    elif [ "$state" = "$new_state" ]; then
      news=$((news + 1))
    else
      fail "call $n: a mix of the old and the new set, or a file missing: $(diff <(echo "$old_state") <(echo "$state") | head -4)"
    fi
    left=$(hidden_files output)
    [ -z "$left" ] || fail "call $n: left in output/: $left"
    if [ "$record" -gt 0 ]; then
      completed=$((completed + 1))
      grep -q "^fennow: a sweep ended while it put its [0-9]* result files in place in output/; completed that" "$log" ||
        fail "call $n: the completed commit was not told: $(cat "$log")"
    fi
  done
  echo "crash: $calls kill points: $olds left the old set, $news the new one ($completed completed by the read-back)"
  [ "$olds" -gt 0 ] && [ "$news" -gt 0 ] || fail "expected kill points on both sides of the commit"
  ;;

shared)
  other=$(reference_set other -t 0 --growth 1.2)
  other_state=$(set_state "$other")
  mkdir -p run && cd run || exit 1
  rm -rf output && cp -a "$old" output
  LD_PRELOAD=$hook FENNOW_HOOK_COUNT=$workdir/count "$fennow" run -t 0 --growth 0.8 >/dev/null 2>"$log"
  calls=$(cat "$workdir/count")
  rm -rf output && cp -a "$old" output
  # The first sweep stops halfway through its commit, holding the directory's lock.
  LD_PRELOAD=$hook FENNOW_HOOK_AT=$((calls / 2)) FENNOW_HOOK_SIGNAL=19 \
    "$fennow" run -t 0 --growth 0.8 >/dev/null 2>"$workdir/first.err" &
  first=$!
  # Waits for states, not for a time: each loop ends when the process has reached it or has ended.
  until [ "$(cut -d' ' -f3 "/proc/$first/stat" 2>/dev/null)" = "T" ] || ! kill -0 "$first" 2>/dev/null; do
    sleep 0.01
  done
  kill -0 "$first" 2>/dev/null || fail "the first sweep ended before its commit: $(cat "$workdir/first.err")"
  "$fennow" run -t 0 --growth 1.2 >/dev/null 2>"$workdir/second.err" &
  second=$!
  "$fennow" read --variable Harvest_D >/dev/null 2>"$workdir/read.err" &
  reader=$!
  # The second sweep says that it waits, before it writes anything.
  waiting="waiting for another sweep to put its result files in place in output/"
  until grep -q "$waiting" "$workdir/second.err" || ! kill -0 "$second" 2>/dev/null; do
    sleep 0.01
  done
  grep -q "$waiting" "$workdir/second.err" || fail "the second sweep did not wait: $(cat "$workdir/second.err")"
  left=$(hidden_files output | grep -v '^\.fennow\.lock$' | grep -v '^\.fennow-[0-9a-f]*\(-[0-9]*\.tmp\(\.old\)\?\|\.lock\|\.commit\)$' || true)
  [ -z "$left" ] || fail "files the sets do not make: $left"
  kill -CONT "$first"
  wait "$first" || fail "the first sweep exited $?: $(cat "$workdir/first.err")"
  wait "$second" || fail "the second sweep exited $?: $(cat "$workdir/second.err")"
  wait "$reader" || fail "the read-back exited $?: $(cat "$workdir/read.err")"
  [ "$(set_state output)" = "$other_state" ] || fail "the set left is not wholly that of the second sweep"
  left=$(hidden_files output)
  [ -z "$left" ] || fail "left in output/: $left"
  echo "shared: the second sweep waited for the first one's commit; its own set is the one in place"
  ;;

*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- last stderr" >&2
  cat "$log" >&2 || true
  exit 1
fi
echo "ok: $case_name"
