#!/usr/bin/env bash
# Developer commands for FennowModel.
#   tools/dev.sh setup         install what the build and the tests need: Debian packages (R and the R
#                              package's dependencies among them), then the web explorer's npm packages
#                              (npm ci in web/); without the npm packages the build leaves the page and
#                              its browser tests out, and says so
#   tools/dev.sh test          build with warnings as errors and run every test (the CI build)
#   tools/dev.sh sanitize      the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/dev.sh demo          build the release and run a Pike sweep with the command-line host (installs
#                              only the C++ build's Debian packages)
#   tools/dev.sh same-results  after test and sanitize: both builds write byte-identical result files
#   tools/dev.sh windows       cross-build FennowModel.dll with MinGW-w64 and run sweeps with it under wine
#   tools/dev.sh matrix        after sanitize: sweeps of every species code and scenario type under the sanitizers
#   tools/dev.sh fuzz          build the read-back fuzzer with Clang and run it (FENNOW_FUZZ_SECONDS, 60)
#   tools/dev.sh tsan          the tests with threads of their own (ctest label tsan) under ThreadSanitizer
#   tools/dev.sh r-build       copy the library's sources into the R package r/ and build it (build/r/)
#   tools/dev.sh r-check       r-build, then R CMD check --no-manual; fails on any ERROR or WARNING
#                              or on any value of three sweeps that differs from the C++ library's
#   tools/dev.sh view-charts   build the release and draw the README's charts of the views into docs/views/
# Missing Debian packages are installed first (apt-get, with sudo when not run as root).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

# The C++ build (library, command line, tests and benchmarks: what `cmake --preset release` needs), and
# what only the tests add to it: the browser of the web explorer's tests.
readonly packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  nlohmann-json3-dev libcpp-httplib-dev)
readonly test_packages=(chromium)

jobs="$(nproc 2>/dev/null || echo 4)"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$jobs}"

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs the given Debian packages, with sudo when not run as root.
apt_install() {
  local sudo=()
  [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
}

# Installs the missing ones of the given Debian packages (default: those of the C++ build).
ensure_packages() {
  local wanted=("$@")
  ((${#wanted[@]} > 0)) || wanted=("${packages[@]}")
  local missing=()
  local pkg
  for pkg in "${wanted[@]}"; do
    if command -v dpkg-query >/dev/null 2>&1; then
      installed "$pkg" || missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  apt_install "${missing[@]}"
}

# The web explorer's page and browser tests need node and npm (Debian's, unless some are already on
# the PATH: a newer npm conflicts with Debian's nodejs) and the npm packages of web/package-lock.json.
ensure_web() {
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "Installing node and npm"
    apt_install nodejs npm
  fi
  # A copy of the lock file that npm ci installed from: the same copy means the packages are in place.
  if ! cmp -s web/package-lock.json web/node_modules/.installed-lock.json 2>/dev/null; then
    (cd web && npm ci --no-audit --no-fund && cp package-lock.json node_modules/.installed-lock.json)
  fi
}

setup() {
  ensure_packages "${packages[@]}" "${test_packages[@]}" "${r_packages[@]}"
  ensure_web
}

workflow() {
  setup
  cmake --workflow --preset "$1"
}

# ---- demo: the main job ----------------------------------------------------------------------
# A type-0 Pike sweep (one sweep of each lever) with the release build of the command-line host:
# the fish density per level on the screen, a chart in output/pike-sweep.svg and the result tables in
# output/. Extra arguments go to `fennow run`, e.g. `tools/dev.sh demo --variable Harvest_D`.
# It installs the C++ build's packages only: no node, npm, browser or R.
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

# ---- windows: FennowModel.dll, self-contained, as a Windows host loads it --------------------------
# The hosts in the field are Windows programs. Cross-builds the library with the preset "windows"
# (MinGW-w64, warnings as errors); the build checks that the DLL imports only system DLLs and exports
# exactly the public calls under their undecorated names. Then a C host (tests/windows/desktop_host.c)
# with nothing but FennowModel.dll beside it runs a Pike type-0 and a stocked-only Carp type-4 sweep
# under wine64, and the result files are compared with those of the same host on the Linux build:
# the same files, CR LF line ends, numbers within 1e-12 of their column's largest magnitude (the C
# libraries' exp, log and pow differ in the last bits). The same sweeps from a host thread with the x87
# precision control at 64 bits, and with SSE exceptions unmasked (over an earlier sweep's files), must
# write the very same files, and so must the same sweeps through the engine calls (fennow_engine_run).
windows() {
  ensure_packages g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
  local started=$SECONDS
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  local dll="$repo/build/windows/FennowModel.dll"
  echo "windows: $dll ($(stat -c %s "$dll") bytes)"
  # The reference: the same host on the Linux build (the build of `tools/dev.sh test`).
  setup
  cmake --preset ci >/dev/null
  cmake --build --preset ci --target FennowModel fennow_desktop_host fennow_compare_results >/dev/null

  local wine
  wine="$(command -v wine64 || true)"
  [[ -n "$wine" ]] || wine=/usr/lib/wine/wine64
  local check="$repo/build/windows/wine-check"
  rm -rf "$check"
  mkdir -p "$check/bin"
  cp "$dll" "$repo/build/windows/tests/windows/fennow_desktop_host.exe" "$check/bin/"
  # A prefix of its own below the build folder, without the Mono and Gecko installers, silent.
  export WINEPREFIX="$repo/build/windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "windows: creating the wine prefix $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
  fi

  local linux_host="$repo/build/ci/tests/windows/fennow_desktop_host"
  local compare="$repo/build/ci/tests/windows/fennow_compare_results"
  local failed=0
  # One run of the host in its own directory: name, linux or windows, then the host's arguments after
  # the library.
  run_host() {
    local dir="$check/$1" platform="$2"
    shift 2
    mkdir -p "$dir"
    local status=0
    if [[ "$platform" == linux ]]; then
      (cd "$dir" && "$linux_host" "$repo/build/ci/libFennowModel.so" "$@") >"$dir.log" 2>&1 || status=$?
    else
      (cd "$dir" && "$wine" "$check/bin/fennow_desktop_host.exe" FennowModel.dll "$@") >"$dir.log" 2>&1 ||
        status=$?
    fi
    if ((status != 0)); then
      tail -20 "$dir.log" >&2
      echo "windows: the host failed in $dir (log: $dir.log)" >&2
      failed=1
      return 0
    fi
    if [[ "$platform" == windows ]] && ! grep -qF 'reading file: .\output\' "$dir.log"; then
      echo "windows: the read-back in $dir did not name its table .\output\... (log: $dir.log)" >&2
      failed=1
    fi
    echo "windows: $(basename "$dir"): $(tail -1 "$dir.log")"
  }
  # Name, species code, scenario type and the number of series to read back (one per scenario).
  local sweep species code type series mode
  for sweep in "pike 5 0 6" "carp-stocked 12 4 3"; do
    read -r species code type series <<<"$sweep"
    local wine_started=$SECONDS
    run_host "$species-linux" linux "$code" "$type" "$series"
    for mode in default x87-64 mxcsr-unmasked; do
      local dir="$check/$species-windows-$mode"
      if [[ "$mode" == mxcsr-unmasked ]]; then
        # An earlier sweep's files in place, each with other content: both sweeps must replace them.
        mkdir -p "$dir/output" "$dir/engine"
        local stale
        for stale in "$check/$species-windows-default/output/"*; do
          printf 'stale\r\n' >"$dir/output/$(basename "$stale")"
          printf 'stale\r\n' >"$dir/engine/$(basename "$stale")"
        done
      fi
      run_host "$species-windows-$mode" windows "$code" "$type" "$series" "$mode" engine
      # The engine's sweep wrote the very files of the desktop call's.
      if ! diff -r "$dir/output" "$dir/engine" >/dev/null; then
        echo "windows: $species, host thread $mode: the engine's files differ from runModelFile's" >&2
        diff -rq "$dir/output" "$dir/engine" >&2 || true
        failed=1
      fi
    done
    echo "windows: $species sweeps took $((SECONDS - wine_started)) s"
    echo "windows: $species, Linux build against the Windows build, result files and series read back:"
    "$compare" "$check/$species-linux/output" "$check/$species-windows-default/output" || failed=1
    "$compare" "$check/$species-linux/readback.txt" "$check/$species-windows-default/readback.txt" ||
      failed=1
    for mode in x87-64 mxcsr-unmasked; do
      if diff -r "$check/$species-windows-default" "$check/$species-windows-$mode" >/dev/null; then
        echo "windows: $species, host thread $mode: the same files"
      else
        echo "windows: $species, host thread $mode: the files differ" >&2
        diff -rq "$check/$species-windows-default" "$check/$species-windows-$mode" >&2 || true
        failed=1
      fi
    done
  done
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || wineserver -k 2>/dev/null || true
  echo "windows: done in $((SECONDS - started)) s"
  return "$failed"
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

# ---- tsan: the tests with threads of their own under ThreadSanitizer ------------------------------
# Builds the preset tsan (optimised, without the command-line host) for the programs of the tests
# labelled tsan only, and runs those: the polled counter, two engines at once, a second call while a
# sweep runs, the sweeps on several threads, and the web explorer's sweep service (its sources alone)
# with its worker threads and cache (tests/CMakeLists.txt lists them).
tsan() {
  ensure_packages
  local start=$SECONDS
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan
  # Without address-space randomisation: GCC 12's ThreadSanitizer stops with "unexpected memory
  # mapping" on kernels that randomise more address bits than it expects.
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R ctest --preset tsan
  else
    ctest --preset tsan
  fi
  echo "tsan: the tests labelled tsan are clean under ThreadSanitizer ($((SECONDS - start)) s with the build)"
}

# ---- fuzz: the read-back parser under libFuzzer ---------------------------------------------------
# Builds tests/fuzz/read_back_fuzz with Clang 14 (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs it from the seed corpus in tests/fuzz/corpus for FENNOW_FUZZ_SECONDS (60). The corpus it grows
# stays in a temporary directory; a finding is kept in build/fuzz/ and fails the check.
fuzz() {
  ensure_packages clang-14 libclang-rt-14-dev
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

# ---- view-charts: the charts of the README's views section ------------------------------------
# Pike sweeps drawn by fennow trajectory, tradeoff and grid, converted to PNG with rsvg-convert.
view_charts() {
  command -v rsvg-convert >/dev/null 2>&1 || { echo "view-charts: rsvg-convert (librsvg2-bin) is missing" >&2; return 1; }
  setup
  cmake --preset release >/dev/null && cmake --build --preset release >/dev/null
  local fennow="$repo/build/release/cli/fennow" work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  "$fennow" trajectory --plot "$work/trajectory.svg" >/dev/null
  "$fennow" tradeoff --x Harvest_D --y WTP --plot "$work/tradeoff.svg" >/dev/null
  "$fennow" grid --scenario-type 4 --scenario 1 --plot "$work/grid.svg" >/dev/null
  mkdir -p "$repo/docs/views"
  local chart
  for chart in trajectory tradeoff grid; do rsvg-convert "$work/$chart.svg" -o "$repo/docs/views/$chart.png"; done
  echo "view-charts: docs/views/trajectory.png, tradeoff.png, grid.png"
}

# ---- r-build, r-check: the R package fennow ----------------------------------------------------
# The package compiles the library itself, so it installs where only R and a C++ compiler are: the
# sources (src/ and include/, whatever their layout) are copied into r/src/fennow, which git ignores,
# before R CMD build packs them into the tarball.
readonly r_packages=(r-base-dev r-cran-testthat r-cran-ggplot2 r-cran-future r-cran-future.apply
  r-cran-progressr r-cran-cli r-cran-withr)

r_sources() {
  local dest="$repo/r/src/fennow"
  rm -rf "$dest"
  mkdir -p "$dest"
  cp -R "$repo/src" "$repo/include" "$dest/"
  # The desktop exports (src/host) write to standard output and error, and the package never calls them.
  rm -rf "$dest/src/host"
  # The golden Pike sweep of the C++ tests, packed (its file names are not portable in a package),
  # so that the package's tests compare its result files with them.
  local golden="$repo/r/tests/testthat/golden"
  rm -rf "$golden"
  mkdir -p "$golden"
  tar -czf "$golden/pike_type0.tar.gz" -C "$repo/tests/host/data" pike_type0
}

r_build() {
  ensure_packages "${r_packages[@]}"
  r_sources
  local out="$repo/build/r"
  mkdir -p "$out"
  rm -f "$out"/fennow_*.tar.gz
  (cd "$out" && R CMD build --no-build-vignettes "$repo/r")
  echo "R package: $(ls "$out"/fennow_*.tar.gz)"
}

r_check() {
  r_build
  local out="$repo/build/r"
  local tarball
  tarball="$(ls "$out"/fennow_*.tar.gz)"
  rm -rf "$out/fennow.Rcheck"
  # No network (file time stamps), no HTML validator, a parallel compile.
  (cd "$out" && env _R_CHECK_SYSTEM_CLOCK_=0 _R_CHECK_FUTURE_FILE_TIMESTAMPS_=false \
    _R_CHECK_RD_VALIDATE_RD2HTML_=false MAKEFLAGS="-j$jobs" \
    R CMD check --no-manual "$tarball") || true
  local log="$out/fennow.Rcheck/00check.log"
  if [[ ! -f "$log" ]]; then
    echo "r-check: R CMD check wrote no log" >&2
    return 1
  fi
  local status
  status="$(grep '^Status:' "$log" || echo 'Status: unknown')"
  if grep -q 'ERROR\|WARNING\|unknown' <<<"$status"; then
    echo "r-check: $status (see $log)" >&2
    return 1
  fi
  echo "r-check: $status"
  r_same_values
}

# Every value of three sweeps, in hexadecimal floating point, from the package R CMD check installed
# and from the C++ library's CI build (or, when there is none, a build of the library alone): they
# must be identical.
r_same_values() {
  local lib="$repo/build/r/fennow.Rcheck"
  local build="$repo/build/ci"
  if [[ ! -f "$build/libFennowModel.so" ]]; then
    build="$repo/build/r/library"
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENNOW_BUILD_TESTS=OFF -DFENNOW_BUILD_BENCH=OFF \
      -DFENNOW_BUILD_CLI=OFF -DFENNOW_BUILD_EXAMPLES=OFF >/dev/null
    cmake --build "$build" --target FennowModel >/dev/null
  fi
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"; trap - RETURN' RETURN
  cc -O2 -I"$repo/include" "$repo/tools/engine_values.c" -L"$build" -lFennowModel -Wl,-rpath,"$build" -lm \
    -o "$work/engine_values"
  local sweeps=(
    'species = "pike"'
    'species = "perch"; scenario_type = 4; class_mix = c(50, 30, 20); angler_class = "class2"'
    'species = "eel-stocked"; scenario_type = 7; licences = 2.5; stocking_interval = 3; habitat_capacity = 2; growth = 0.8; survival = 0.75'
  )
  local sweep values=0
  for sweep in "${sweeps[@]}"; do
    local args=()
    IFS=';' read -ra args <<<"$sweep"
    R_LIBS="$lib" Rscript "$repo/tools/engine_values.R" "$work/settings" "${args[@]}" | LC_ALL=C sort >"$work/r.txt"
    # shellcheck disable=SC2046
    "$work/engine_values" $(cat "$work/settings") | LC_ALL=C sort >"$work/c.txt"
    if ! cmp -s "$work/r.txt" "$work/c.txt"; then
      echo "r-check: the R package and the C++ library differ for fennow_sweep($sweep):" >&2
      diff "$work/c.txt" "$work/r.txt" | head -5 >&2
      return 1
    fi
    values=$((values + $(wc -l <"$work/c.txt")))
  done
  echo "r-check: $values values of ${#sweeps[@]} sweeps identical bit for bit in the R package and the C++ library"
}

usage() {
  sed -n '2,/^# Missing/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

case "${1:-}" in
  setup) setup ;;
  test) workflow ci ;;
  sanitize) workflow sanitize ;;
  demo) shift; demo "$@" ;;
  same-results) same_results ;;
  windows) windows ;;
  matrix) matrix ;;
  fuzz) fuzz ;;
  tsan) tsan ;;
  r-build) r_build ;;
  r-check) r_check ;;
  view-charts) view_charts ;;
  -h | --help | help) usage ;;
  *) usage >&2; exit 2 ;;
esac
