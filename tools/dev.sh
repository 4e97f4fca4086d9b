#!/usr/bin/env bash
# Developer commands for FennowModel.
#   tools/dev.sh test          build with warnings as errors and run every test (the CI build)
#   tools/dev.sh sanitize      the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/dev.sh demo          build the release and run a Pike sweep with the command-line host
#   tools/dev.sh same-results  after test and sanitize: both builds write byte-identical result files
#   tools/dev.sh windows       cross-build FennowModel.dll with MinGW-w64 and check its export table
#   tools/dev.sh matrix        after sanitize: sweeps of every species code and scenario type under the sanitizers
#   tools/dev.sh fuzz          build the read-back fuzzer with Clang and run it (FENNOW_FUZZ_SECONDS, 60)
# Missing Debian packages are installed first (apt-get, with sudo when not run as root).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

readonly packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev)

jobs="$(nproc 2>/dev/null || echo 4)"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$jobs}"

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "${packages[@]}"; do
    if command -v dpkg-query >/dev/null 2>&1; then
      installed "$pkg" || missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [[ "$(id -u)" -ne 0 ]]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

workflow() {
  ensure_packages
  cmake --workflow --preset "$1"
}

# ---- demo: the main job ----------------------------------------------------------------------
# A type-0 Pike sweep (one sweep of each lever) with the release build of the command-line host:
# the fish density per level on the screen, a chart in output/pike-sweep.svg and the result tables in
# output/. Extra arguments go to `fennow run`, e.g. `tools/dev.sh demo --variable Harvest_D`.
demo() {
  ensure_packages
  # The build's own output goes to a log, shown only when the build fails, so the result stands out.
  mkdir -p build
  local log="$repo/build/demo-build.log"
  echo "Building the release (log: build/demo-build.log) ..." >&2
  if ! { cmake --preset release && cmake --build --preset release; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "The build failed; see above." >&2
    return 1
  fi
  mkdir -p output
  "$repo/build/release/cli/fennow" run --species pike --plot output/pike-sweep.svg "$@"
  echo "Chart: $repo/output/pike-sweep.svg  Result tables: $repo/output/"
}
# ---- end of demo -----------------------------------------------------------------------------

# ---- same-results: optimisation level and sanitizers must not change a single result ----------
# Runs the same sweeps with the release build (build/ci) and the debug build with sanitizers
# (build/sanitize) and compares every result file byte for byte.
same_results() {
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  local build
  for build in ci sanitize; do
    mkdir -p "$work/$build/output"
    (
      cd "$work/$build"
      fennow="$repo/build/$build/cli/fennow"
      "$fennow" run --species roach --scenario-type 4 --class-mix 50,30,20 --angler-class class1 \
        --stocking-interval 3 >/dev/null
      "$fennow" run --species carp-stocked --scenario-type 6 --growth 0.8 --survival 0.75 >/dev/null
      "$fennow" run --species eel --scenario-type 0 --habitat-capacity 2 --licences 2.5 >/dev/null
    )
  done
  if diff -r "$work/ci/output" "$work/sanitize/output" >/dev/null; then
    echo "same-results: $(ls "$work/ci/output" | wc -l) result files identical in the release and the sanitizer build"
  else
    echo "same-results: the release and the sanitizer build wrote different result files" >&2
    diff -rq "$work/ci/output" "$work/sanitize/output" >&2 || true
    return 1
  fi
}

# ---- windows: the library builds as FennowModel.dll ---------------------------------------------
# The hosts in the field are Windows programs. Cross-builds the library (warnings as errors) and checks
# that the DLL exports exactly the calls of the public header, under their undecorated names.
windows() {
  local cross=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
  local missing=()
  local pkg
  for pkg in "${cross[@]}"; do
    installed "$pkg" || missing+=("$pkg")
  done
  if ((${#missing[@]} > 0)); then
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  local build="$repo/build/windows"
  cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DFENNOW_WARNINGS_AS_ERRORS=ON \
    -DFENNOW_BUILD_TESTS=OFF -DFENNOW_BUILD_BENCH=OFF -DFENNOW_BUILD_CLI=OFF >/dev/null
  cmake --build "$build"
  local exported expected
  exported="$(x86_64-w64-mingw32-objdump -p "$build/FennowModel.dll" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^[[:space:]]+\[ *[0-9]+\]' |
    awk '{print $NF}' | sort)"
  expected="$(sed -n 's/^FENNOW_API [^(]* \**\([A-Za-z]*\)(.*/\1/p' "$repo/include/fennow/FennowModel.h" | sort)"
  if [[ "$exported" != "$expected" ]]; then
    printf 'windows: FennowModel.dll exports\n%s\nbut the header declares\n%s\n' "$exported" "$expected" >&2
    return 1
  fi
  echo "windows: $build/FennowModel.dll exports exactly:" $exported
}

# ---- matrix: every species code and every scenario type under the sanitizers ------------------
# Thirteen whole sweeps with the sanitizer build (build/sanitize, made by `sanitize`): species codes 1..13,
# each with scenario type (code - 1) mod 8, in two processes side by side. Code 10 follows code 9 in
# the same process, as it keeps the species of the sweep before it.
matrix() {
  local matrix="$repo/build/sanitize/tests/sweep_matrix"
  if [[ ! -x "$matrix" ]]; then
    echo "matrix: $matrix is missing; run tools/dev.sh sanitize first" >&2
    return 1
  fi
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  local start=$SECONDS
  "$matrix" 1:0 2:1 3:2 4:3 5:4 6:5 7:6 &
  local first=$!
  "$matrix" 8:7 9:0 10:1 11:2 12:3 13:4 &
  local second=$!
  local failed=0
  wait "$first" || failed=1
  wait "$second" || failed=1
  if ((failed)); then
    echo "matrix: a sweep failed under the sanitizers (see above)" >&2
    return 1
  fi
  echo "matrix: 13 sweeps (species codes 1..13, scenario types 0..7) clean under the sanitizers in $((SECONDS - start)) s"
}

# ---- fuzz: the read-back parser under libFuzzer ---------------------------------------------------
# Builds tests/fuzz/read_back_fuzz with Clang 14 (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs it from the seed corpus in tests/fuzz/corpus for FENNOW_FUZZ_SECONDS (60). The corpus it grows
# stays in a temporary directory; a finding is kept in build/fuzz/ and fails the check.
fuzz() {
  local missing=()
  local pkg
  for pkg in clang-14 libclang-rt-14-dev; do
    installed "$pkg" || missing+=("$pkg")
  done
  if ((${#missing[@]} > 0)); then
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  local build="$repo/build/fuzz"
  CC=clang-14 CXX=clang++-14 cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENNOW_FUZZ=ON \
    -DFENNOW_BUILD_TESTS=OFF -DFENNOW_BUILD_BENCH=OFF -DFENNOW_BUILD_CLI=OFF >/dev/null
  cmake --build "$build" --target read_back_fuzz
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  cp "$repo"/tests/fuzz/corpus/* "$work/"
  local seconds="${FENNOW_FUZZ_SECONDS:-60}"
  if ! "$build/tests/fuzz/read_back_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/" -print_final_stats=1 "$work" >"$work/log" 2>&1; then
    tail -n 60 "$work/log" >&2
    echo "fuzz: the read-back fuzzer found a fault; the input is in $build/ (crash-*, leak-*, timeout-*)" >&2
    return 1
  fi
  echo "fuzz: $(grep -o 'Done [0-9]* runs' "$work/log" | tail -n 1) of the read-back in ${seconds} s, no finding"
}

usage() {
  sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

case "${1:-}" in
  test) workflow ci ;;
  sanitize) workflow sanitize ;;
  demo) shift; demo "$@" ;;
  same-results) same_results ;;
  windows) windows ;;
  matrix) matrix ;;
  fuzz) fuzz ;;
  -h | --help | help) usage ;;
  *) usage >&2; exit 2 ;;
esac
