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
#   tools/dev.sh same-machines after test: sweeps with glibc's code for processors without AVX2 and FMA,
#                              and with the library's exp, log, log10 and pow without FMA: identical files
#   tools/dev.sh exact-math    after test: exp, log, log10 and pow against MPFR, 10^7 inputs per range
#                              (FENNOW_EXACT_MATH_COUNT)
#   tools/dev.sh goldens       write the tests' reference files again, with exp, log, log10 and pow from
#                              MPFR, and check that the library's own functions write the same
#   tools/dev.sh matrix        after sanitize: sweeps of every species code and scenario type under the sanitizers
#   tools/dev.sh fuzz          build the read-back, profile and web server fuzzers with Clang and run
#                              them (FENNOW_FUZZ_SECONDS, 60; FENNOW_PROFILE_FUZZ_SECONDS, 30;
#                              FENNOW_HTTP_FUZZ_SECONDS, 30)
#   tools/dev.sh tsan          the tests with threads of their own (ctest label tsan) under ThreadSanitizer
#   tools/dev.sh r-sync        copy the library's sources into the R package r/ (run it before committing
#                              a change of src/ or include/); r-sync --check says whether they drifted
#   tools/dev.sh r-build       check the copy, then R CMD build the package r/ into build/r/
#   tools/dev.sh r-check       r-build, then R CMD check --no-manual; fails on any ERROR or WARNING
#                              or on any value of three sweeps that differs from the C++ library's
#   tools/dev.sh view-charts   build the release and draw the README's charts of the views into docs/views/
#   tools/dev.sh cluster       a single-node Slurm of its own: an R batch through future.batchtools and a
#                              command-line job array, both equal to one machine's results byte for byte
# Missing Debian packages are installed first (apt-get, with sudo when not run as root).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

# The C++ build (library, command line, tests and benchmarks: what `cmake --preset release` needs), and
# what only the tests add to it: the browser of the web explorer's tests.
readonly packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  nlohmann-json3-dev libcpp-httplib-dev)
readonly test_packages=(chromium libmpfr-dev)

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
# the same files, CR LF line ends, and after the line ends every cell identical (exp, log, log10 and
# pow are the library's own, correctly rounded: the same bits on both systems). The correctly rounded
# functions' own check (tests/math/exact_math_check) must give the same hash of its results under wine
# as on Linux, for every range. The same sweeps from a host thread with the x87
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
    "$compare" --limit 0 "$check/$species-linux/output" "$check/$species-windows-default/output" || failed=1
    "$compare" --limit 0 "$check/$species-linux/readback.txt" "$check/$species-windows-default/readback.txt" ||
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
  # The correctly rounded functions alone: the same results (hash) from the Windows build as from Linux.
  cmake --build --preset ci --target exact_math_check >/dev/null
  local range
  for range in "${exact_math_ranges[@]}"; do
    local linux_hash windows_hash
    # shellcheck disable=SC2086
    linux_hash="$("$repo/build/ci/tests/math/exact_math_check" $range 100000 | grep -o 'hash [0-9a-f]*')" || true
    # shellcheck disable=SC2086
    windows_hash="$("$wine" "$repo/build/windows/tests/math/exact_math_check.exe" $range 100000 | grep -o 'hash [0-9a-f]*')" ||
      true
    if [[ -n "$linux_hash" && "$linux_hash" == "$windows_hash" ]]; then
      echo "windows: exp, log, log10 and pow, $range: the same $linux_hash of 100000 results on both systems"
    else
      echo "windows: $range: ${windows_hash:-no hash} under wine, ${linux_hash:-no hash} on Linux" >&2
      failed=1
    fi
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
# Builds the preset tsan (optimised, without the command-line program) for the programs of the tests
# labelled tsan only, and runs those: the polled counter, two engines at once, a second call while a
# sweep runs, the sweeps on several threads, the web explorer's sweep service with its worker threads
# and cache, and its server with every route under clients that come at once (tests/CMakeLists.txt
# lists them).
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

# ---- fuzz: the read-back parser, the profile readers and the web server under libFuzzer ------------
# Builds tests/fuzz/read_back_fuzz, profile_fuzz and http_fuzz with Clang 14 (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each from its seed corpus (tests/fuzz/corpus, 60 s by
# FENNOW_FUZZ_SECONDS; tests/fuzz/profile_corpus, 30 s by FENNOW_PROFILE_FUZZ_SECONDS;
# tests/fuzz/http_corpus, requests to the server, 30 s by FENNOW_HTTP_FUZZ_SECONDS). The corpus they
# grow stays in a temporary directory; a finding is kept in build/fuzz/ and fails the check.
fuzz() {
  ensure_packages
  ensure_packages clang-14 libclang-rt-14-dev
  local build="$repo/build/fuzz"
  CC=clang-14 CXX=clang++-14 cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENNOW_FUZZ=ON \
    -DFENNOW_BUILD_TESTS=OFF -DFENNOW_BUILD_BENCH=OFF -DFENNOW_BUILD_CLI=OFF >/dev/null
  cmake --build "$build" --target read_back_fuzz profile_fuzz http_fuzz
  fuzz_one read_back "$repo/tests/fuzz/corpus" "${FENNOW_FUZZ_SECONDS:-60}" || return 1
  fuzz_one profile "$repo/tests/fuzz/profile_corpus" "${FENNOW_PROFILE_FUZZ_SECONDS:-30}" || return 1
  fuzz_one http "$repo/tests/fuzz/http_corpus" "${FENNOW_HTTP_FUZZ_SECONDS:-30}" || return 1
}

fuzz_one() {
  local name="$1" corpus="$2" seconds="$3" build="$repo/build/fuzz"
  local work
  work="$(mktemp -d)"
  cp "$corpus"/* "$work/"
  if ! "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/" -print_final_stats=1 "$work" >"$work/log" 2>&1; then
    tail -n 60 "$work/log" >&2
    echo "fuzz: the ${name//_/-} fuzzer found a fault; the input is in $build/ (crash-*, leak-*, timeout-*)" >&2
    rm -rf "$work"
    return 1
  fi
  echo "fuzz: $(grep -o 'Done [0-9]* runs' "$work/log" | tail -n 1) of the ${name//_/-} in ${seconds} s, no finding"
  rm -rf "$work"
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
  "$fennow" grid --scenario-type 4 --scenario-index 0 --plot "$work/grid.svg" >/dev/null
  "$fennow" compare --scenario-index 1 --variables Nd_lake,Harvest_D,WTP --plot "$work/compare.svg" >/dev/null
  mkdir -p "$repo/docs/views"
  local chart
  for chart in trajectory tradeoff grid compare; do rsvg-convert "$work/$chart.svg" -o "$repo/docs/views/$chart.png"; done
  echo "view-charts: docs/views/trajectory.png, tradeoff.png, grid.png, compare.png"
}

# ---- r-sync, r-build, r-check: the R package fennow ---------------------------------------------
# The package compiles the library itself, so it installs where only R and a C++ compiler are, from
# the package directory of a plain clone. It keeps its own copy of the library's sources in
# r/src/fennow (src/ without the desktop exports, and include/), the object list of its Windows build
# (r/src/Makevars.win, written from r/src/Makevars.in) and the golden sweep its tests compare with.
# `tools/dev.sh r-sync` writes them; the test r_package_in_sync fails when they drift.
readonly r_packages=(r-base-dev r-cran-testthat r-cran-ggplot2 r-cran-future r-cran-future.apply
  r-cran-progressr r-cran-cli r-cran-withr r-cran-knitr r-cran-markdown r-cran-remotes)

# Writes the package's copy of the library into the package directory $1 (default r/).
r_sources() {
  local pkg="${1:-$repo/r}"
  local dest="$pkg/src/fennow"
  rm -rf "$dest"
  mkdir -p "$dest"
  cp -R "$repo/src" "$repo/include" "$dest/"
  # The species profiles' JSON reader is header-only (nlohmann-json3-dev): the package carries those
  # headers, so that it still builds where only R and a compiler are.
  if [[ ! -f /usr/include/nlohmann/json.hpp ]]; then
    echo "r-sync: /usr/include/nlohmann/json.hpp is missing; run tools/dev.sh setup" >&2
    return 1
  fi
  cp -R /usr/include/nlohmann "$dest/include/"
  # The desktop exports (src/host) write to standard output and error, and the package never calls them.
  rm -rf "$dest/src/host"
  # R on Windows runs no configure: Makevars.win lists the objects itself.
  local objects
  objects="$(cd "$pkg/src" && find fennow/src -name '*.cpp' | LC_ALL=C sort | sed 's/\.cpp$/.o/' | tr '\n' ' ')"
  {
    echo "# Written by tools/dev.sh r-sync from Makevars.in for R on Windows (Rtools), which runs no configure."
    sed -e '/^#/d' -e 's|@FENNOW_FLAGS@|-ffp-contract=off|g' -e 's|@FENNOW_THREAD_FLAGS@|-pthread|g' \
      -e 's|@FENNOW_JOBS@|MAKEFLAGS += -j$(NUMBER_OF_PROCESSORS)|g' -e "s|@FENNOW_OBJECTS@|${objects% }|g" \
      -e 's|@FENNOW_FMA_RULE@|fennow/src/core/exact_math_fma.o: PKG_CXXFLAGS += -mfma|g' \
      "$pkg/src/Makevars.in"
  } >"$pkg/src/Makevars.win"
  # The golden Pike sweep of the C++ tests, packed (its file names are not portable in a package).
  local golden="$pkg/tests/testthat/golden"
  rm -rf "$golden"
  mkdir -p "$golden"
  tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - -C "$repo/tests/host/data" pike_type0 |
    gzip -9n >"$golden/pike_type0.tar.gz"
  # The settings that every host's tests give the same verdict.
  cp "$repo/tests/data/setting_verdicts.tsv" "$pkg/tests/testthat/setting_verdicts.tsv"
}

# r-sync --check: the package's copy equals what r-sync would write (the golden files by content).
r_sync() {
  if [[ "${1:-}" != --check ]]; then
    r_sources
    echo "r-sync: r/src/fennow, r/src/Makevars.win and r/tests/testthat/golden written from src/, include/ and tests/host/data"
    return 0
  fi
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"; trap - RETURN' RETURN
  mkdir -p "$work/r/src" "$work/unpacked/want" "$work/unpacked/have"
  cp "$repo/r/src/Makevars.in" "$work/r/src/"
  r_sources "$work/r"
  local drift=0
  diff -r "$work/r/src/fennow" "$repo/r/src/fennow" >&2 || drift=1
  diff "$work/r/src/Makevars.win" "$repo/r/src/Makevars.win" >&2 || drift=1
  diff "$work/r/tests/testthat/setting_verdicts.tsv" "$repo/r/tests/testthat/setting_verdicts.tsv" >&2 || drift=1
  tar -xzf "$work/r/tests/testthat/golden/pike_type0.tar.gz" -C "$work/unpacked/want"
  if tar -xzf "$repo/r/tests/testthat/golden/pike_type0.tar.gz" -C "$work/unpacked/have" 2>/dev/null; then
    diff -r "$work/unpacked/want" "$work/unpacked/have" >&2 || drift=1
  else
    drift=1
  fi
  if ((drift)); then
    echo "r-sync: the R package's copy of the library differs from src/, include/ or tests/host/data (above);" \
      "run tools/dev.sh r-sync and commit r/" >&2
    return 1
  fi
  echo "r-sync: the R package's copy of the library is up to date"
}

r_build() {
  ensure_packages "${r_packages[@]}"
  r_sync --check
  local out="$repo/build/r"
  mkdir -p "$out"
  rm -f "$out"/fennow_*.tar.gz
  (cd "$out" && R CMD build "$repo/r")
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
  r_same_values "$out/fennow.Rcheck"
  # Regulations, ensembles and a changed profile give the same numbers through the command line, R and
  # the web API.
  if [[ -x "$repo/build/ci/cli/fennow" ]]; then
    "$repo/tools/regulation_hosts.sh" "$repo/build/ci/cli/fennow" "$out/fennow.Rcheck"
    "$repo/tools/ensemble_hosts.sh" "$repo/build/ci/cli/fennow" "$out/fennow.Rcheck"
    "$repo/tools/profile_hosts.sh" "$repo/build/ci/cli/fennow" "$out/fennow.Rcheck"
  fi
  # As a user installs it: remotes::install_local on the package directory as git holds it.
  local plain="$out/plain"
  rm -rf "$plain" "$out/plain-lib"
  mkdir -p "$plain" "$out/plain-lib"
  git ls-files -z r | tar --null -T - -cf - | tar -xf - -C "$plain"
  Rscript -e 'remotes::install_local(commandArgs(TRUE)[1], lib = commandArgs(TRUE)[2], upgrade = "never",
    build_vignettes = FALSE, quiet = TRUE)' "$plain/r" "$out/plain-lib"
  echo "r-check: remotes::install_local(\"r\") installed the package from the files git holds"
  r_same_values "$out/plain-lib"
}

# Every value of three sweeps, in hexadecimal floating point, from the package installed in the
# library $1 and from the C++ library's CI build (or, when there is none, a build of the library
# alone): they must be identical.
r_same_values() {
  local lib="$1"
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

# ---- cluster: a real scheduler ---------------------------------------------------------------------
# Installs Slurm, munge and future.batchtools, builds the command line and the R package (or takes the
# one r-check installed, when no source is newer), then runs tools/cluster/slurm_test.sh.
readonly cluster_packages=(slurm-wlm munge r-cran-future.batchtools python3)

cluster() {
  ensure_packages "${packages[@]}" "${r_packages[@]}" "${cluster_packages[@]}"
  ensure_web
  cmake --preset ci >/dev/null
  cmake --build --preset ci --target fennow >/dev/null
  local lib="$repo/build/r/fennow.Rcheck"
  local installed="$lib/fennow/DESCRIPTION"
  if [[ ! -f "$installed" ]] || [[ -n "$(find "$repo/src" "$repo/include" "$repo/r/R" "$repo/r/src" -newer "$installed" \
      -type f -not -path "$repo/r/src/fennow/*" -print -quit)" ]]; then
    r_build
    lib="$repo/build/r/cluster-library"
    rm -rf "$lib"
    mkdir -p "$lib"
    MAKEFLAGS="-j$jobs" R CMD INSTALL --no-test-load -l "$lib" "$(ls "$repo"/build/r/fennow_*.tar.gz)" >"$repo/build/r/cluster-install.log" 2>&1 ||
      { cat "$repo/build/r/cluster-install.log" >&2; return 1; }
  fi
  "$repo/tools/cluster/slurm_test.sh" "$repo/build/ci/cli/fennow" "$lib"
}

# ---- exact-math, same-machines, goldens: the correctly rounded exp, log, log10 and pow --------------
# The ranges of tests/math/exact_math_check: the model's arguments, the whole double range, arguments
# near 1 for the logarithms and the exact cases of pow.
readonly exact_math_ranges=("exp model" "exp domain" "exp bits" "log model" "log bits" "log near1"
  "log10 model" "log10 bits" "log10 near1" "pow model" "pow domain" "pow bits" "pow exact")

# Every range against MPFR with FENNOW_EXACT_MATH_COUNT (10^7) inputs, on every build of the functions
# the processor runs and the 256-bit path, several ranges at a time. The CI build's tests run 10^6
# inputs per function.
exact_math() {
  cmake --build --preset ci --target exact_math_check >/dev/null
  local check="$repo/build/ci/tests/math/exact_math_check" count="${FENNOW_EXACT_MATH_COUNT:-10000000}"
  local started=$SECONDS
  printf '%s\n' "${exact_math_ranges[@]}" |
    xargs -P "$jobs" -I{} sh -c "$check {} $count || echo 'exact-math: {}: MISMATCH'" | tee "$repo/build/ci/exact-math.log"
  if grep -q 'MISMATCH' "$repo/build/ci/exact-math.log"; then
    echo "exact-math: mismatches against MPFR (above)" >&2
    return 1
  fi
  echo "exact-math: ${#exact_math_ranges[@]} ranges of $count inputs, 0 mismatches, in $((SECONDS - started)) s"
}

# The type-0 Pike and type-4 stocked-Carp sweeps of `windows` with the CI build's desktop host: as the
# machine runs them, with glibc choosing its code for processors without AVX2 and FMA
# (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA), and with the library's own functions forced onto their
# code without FMA (FENNOW_MATH_PATH=generic). Every result file must be byte-identical.
same_machines() {
  cmake --build --preset ci --target FennowModel fennow_desktop_host >/dev/null
  local host="$repo/build/ci/tests/windows/fennow_desktop_host" lib="$repo/build/ci/libFennowModel.so"
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"; trap - RETURN' RETURN
  local failed=0 sweep species code type series mode
  for sweep in "pike 5 0 6" "carp-stocked 12 4 3"; do
    read -r species code type series <<<"$sweep"
    for mode in plain no-fma-glibc generic; do
      local dir="$work/$species-$mode" env=()
      [[ "$mode" == no-fma-glibc ]] && env=(GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA)
      [[ "$mode" == generic ]] && env=(FENNOW_MATH_PATH=generic)
      mkdir -p "$dir"
      if ! (cd "$dir" && env "${env[@]}" "$host" "$lib" "$code" "$type" "$series") >"$dir.log" 2>&1; then
        tail -5 "$dir.log" >&2
        failed=1
      fi
    done
    for mode in no-fma-glibc generic; do
      if diff -r "$work/$species-plain/output" "$work/$species-$mode/output" >/dev/null; then
        echo "same-machines: $species, $mode: the same $(ls "$work/$species-plain/output" | wc -l) result files"
      else
        echo "same-machines: $species, $mode: the result files differ" >&2
        diff -rq "$work/$species-plain/output" "$work/$species-$mode/output" >&2 || true
        failed=1
      fi
    done
  done
  return "$failed"
}

# Builds the library with FENNOW_MPFR_MATH into build/goldens: every exp, log, log10 and pow computed by
# MPFR and rounded once to double, correctly rounded by construction and independent of the library's
# own functions. Its desktop host writes the golden Pike sweep (tests/host/data/pike_type0, the files
# that are there) and r-sync packs it for the R package; its tests write the level values of
# tests/sweep/data; every tests/data/*/generate.sh (if any) runs with that build's command line as
# FENNOW_CLI. The CI build, with the library's own functions, must write the very same files.
goldens() {
  setup
  local build="$repo/build/goldens"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENNOW_MPFR_MATH=ON -DFENNOW_BUILD_TESTS=ON -DFENNOW_BUILD_BENCH=OFF \
    -DFENNOW_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" --target FennowModel fennow_desktop_host fennow tests_sweep >/dev/null
  cmake --preset ci >/dev/null
  cmake --build --preset ci --target FennowModel fennow_desktop_host fennow tests_sweep >/dev/null
  # The year-150 values of four level simulations (tests/sweep/data/level_values.txt).
  FENNOW_WRITE_GOLDENS=1 "$build/tests/tests_sweep" --gtest_filter='LevelSimulation.*' >/dev/null
  "$repo/build/ci/tests/tests_sweep" --gtest_filter='LevelSimulation.*' >/dev/null ||
    { echo "goldens: the library's own functions give other level values" >&2; return 1; }
  echo "goldens: tests/sweep/data/level_values.txt from the MPFR build"
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"; trap - RETURN' RETURN
  local b
  for b in goldens ci; do
    mkdir -p "$work/$b"
    (cd "$work/$b" && "$repo/build/$b/tests/windows/fennow_desktop_host" "$repo/build/$b/libFennowModel.so" 5 0 6) \
      >"$work/$b.log" 2>&1 || { cat "$work/$b.log" >&2; return 1; }
  done
  local golden="$repo/tests/host/data/pike_type0" file failed=0
  for file in "$golden"/*; do
    cp "$work/goldens/output/$(basename "$file")" "$file"
    cmp -s "$file" "$work/ci/output/$(basename "$file")" || { echo "goldens: $(basename "$file"): the library's own functions write other bytes" >&2; failed=1; }
  done
  echo "goldens: $(ls "$golden" | wc -l) files of tests/host/data/pike_type0 from the MPFR build"
  local generator
  for generator in "$repo"/tests/data/*/generate.sh; do
    [[ -f "$generator" ]] || continue
    FENNOW_CLI="$build/cli/fennow" "$generator"
    echo "goldens: $(dirname "${generator#"$repo/"}") from the MPFR build"
  done
  r_sync
  if git -C "$repo" diff --quiet -- tests r/tests; then
    echo "goldens: no golden file changed"
  else
    git -C "$repo" diff --stat -- tests r/tests | tail -1
  fi
  return "$failed"
}

usage() {
  sed -n '2,/^# Missing/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

case "${1:-}" in
  setup) setup ;;
  test) r_sync --check && workflow ci ;;
  sanitize) workflow sanitize ;;
  demo) shift; demo "$@" ;;
  same-results) same_results ;;
  windows) windows ;;
  same-machines) same_machines ;;
  exact-math) exact_math ;;
  goldens) goldens ;;
  matrix) matrix ;;
  fuzz) fuzz ;;
  tsan) tsan ;;
  r-sync) shift; r_sync "$@" ;;
  r-build) r_build ;;
  r-check) r_check ;;
  view-charts) view_charts ;;
  cluster) cluster ;;
  -h | --help | help) usage ;;
  *) usage >&2; exit 2 ;;
esac
