#!/usr/bin/env bash
# Developer commands for FennowModel.
#   tools/dev.sh setup         install what the build and the tests need: Debian packages, then the web
#                              explorer's npm packages (npm ci in web/)
#   tools/dev.sh test          build with warnings as errors and run every test (the CI build)
#   tools/dev.sh sanitize      the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/dev.sh demo          build the release and run a Pike sweep with the command-line host
#   tools/dev.sh same-results  after test and sanitize: both builds write byte-identical result files
#   tools/dev.sh windows       cross-build FennowModel.dll with MinGW-w64 and check its imports and exports
# Missing Debian packages are installed first (apt-get, with sudo when not run as root).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

readonly packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  nlohmann-json3-dev libcpp-httplib-dev chromium)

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

# The web explorer's page and browser tests need node and npm (Debian's, unless some are already on
# the PATH: a newer npm conflicts with Debian's nodejs) and the npm packages of web/package-lock.json.
ensure_web() {
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "Installing node and npm"
    local sudo=()
    [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nodejs npm
  fi
  # A copy of the lock file that npm ci installed from: the same copy means the packages are in place.
  if ! cmp -s web/package-lock.json web/node_modules/.installed-lock.json 2>/dev/null; then
    (cd web && npm ci --no-audit --no-fund && cp package-lock.json node_modules/.installed-lock.json)
  fi
}

setup() {
  ensure_packages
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
demo() {
  setup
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
# exactly the public calls under their undecorated names.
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
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  echo "windows: $repo/build/windows/FennowModel.dll ($(stat -c %s "$repo/build/windows/FennowModel.dll") bytes)"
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
  -h | --help | help) usage ;;
  *) usage >&2; exit 2 ;;
esac
