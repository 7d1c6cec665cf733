#!/usr/bin/env bash
# Builds and runs the test stages: the suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the plain suite, the explorer in a real window, the web page in a headless browser, the arm64
# cross build under qemu-user, and the PNG reader fuzzed for a few seconds. Every stage runs even when one before it failed; the last
# line counts the tests of the whole run, and the exit status is non-zero when anything failed.
#   bash scripts/test.sh [STAGE...]   only the named stages (all when none); --list names them
# CARDIOLUX_WERROR=ON in the environment turns compiler warnings into errors in every build.
set -uo pipefail
cd "$(dirname "$0")/.."

stages=(sanitize plain window web arm64 fuzz)
declare -A about=(
  [sanitize]="the suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/"
  [plain]="the plain suite with the install into a temporary prefix, in build/"
  [window]="the explorer in a real window under Xvfb (builds build/ as needed)"
  [web]="the web page in headless Chromium, in build-web/ (builds build/ as needed)"
  [arm64]="the arm64 cross build in build-arm64/, its tests under qemu-user, its outputs against build/'s, its package (skipped where its packages cannot be installed)"
  [fuzz]="the PNG reader's fuzzer for 5 s from its corpus, in build-fuzz/"
)
if [[ ${1:-} == --list ]]; then
  for stage in "${stages[@]}"; do printf '%-9s %s\n' "$stage" "${about[$stage]}"; done
  exit 0
fi
known() {
  local stage
  for stage in "${stages[@]}"; do [[ $stage == "$1" ]] && return 0; done
  return 1
}
for arg in "$@"; do
  known "$arg" || { echo "unknown stage '$arg': the stages are ${stages[*]}" >&2; exit 2; }
done
selected=("$@")
[[ $# -eq 0 ]] && selected=("${stages[@]}")
is_selected() {
  local stage
  for stage in "${selected[@]}"; do [[ $stage == "$1" ]] && return 0; done
  return 1
}

bash scripts/deps.sh --test || { echo "could not install the packages the tests need"; exit 1; }
jobs=$(nproc)
werror=${CARDIOLUX_WERROR:-OFF}
passed=0
failed=0
summary=()

# build NAME DIR TARGET [cmake options...]: configures DIR and builds TARGET ("all" for
# everything); a failed build counts as a failure.
build() {
  local name=$1 dir=$2 target=$3
  shift 3
  echo "== build: $name"
  if cmake -S . -B "$dir" -G Ninja -DCARDIOLUX_TESTS=ON -DCARDIOLUX_WERROR="$werror" "$@" >/dev/null &&
     cmake --build "$dir" -j "$jobs" --target "$target"; then
    return 0
  fi
  summary+=("FAILED  build $name")
  failed=$((failed + 1))
  return 1
}

# suite NAME DIR [ctest options...]: runs the tests and counts them from ctest's summary line.
suite() {
  local name=$1 dir=$2
  shift 2
  echo "== $name"
  local log
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$log"
  local line
  line=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  rm -f "$log"
  if [[ -z "$line" ]]; then
    summary+=("FAILED  $name: ctest gave no summary")
    failed=$((failed + 1))
    return
  fi
  local bad total
  read -r bad _ _ _ _ total <<<"$line"
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  if [[ $bad -eq 0 ]]; then
    summary+=("ok      $name: $total passed")
  else
    summary+=("FAILED  $name: $((total - bad)) passed, $bad failed")
  fi
}

# steps NAME COMMAND...: a script that prints "ok - ..." and "not ok - ..." lines, counted.
steps() {
  local name=$1
  shift
  echo "== $name"
  local log status=0
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || status=$?
  local good bad
  good=$(grep -c '^ok - ' "$log" || true)
  bad=$(grep -c '^not ok - ' "$log" || true)
  rm -f "$log"
  [[ $status -ne 0 && $bad -eq 0 ]] && bad=1  # it failed before it could say what
  passed=$((passed + good))
  failed=$((failed + bad))
  if [[ $bad -eq 0 ]]; then
    summary+=("ok      $name: $good passed")
  else
    summary+=("FAILED  $name: $good passed, $bad failed")
  fi
}

# The plain build, made once for the stages that need it; a failed one counts once.
plain_build=""
plain_built() {
  if [[ -z $plain_build ]]; then
    if build "plain" build all; then plain_build=ok; else plain_build=failed; fi
  fi
  [[ $plain_build == ok ]]
}

stage_sanitize() {
  build "under sanitizers" build-sanitize cardiolux_tests -DCARDIOLUX_SANITIZE=ON &&
    suite "tests under AddressSanitizer and UndefinedBehaviorSanitizer" build-sanitize -LE window
}
stage_plain() {
  plain_built && suite "tests" build -LE window
}
stage_window() {
  plain_built && suite "the explorer in a real window" build -L window
}
# The web test compares the page with the replay driver of the plain build.
stage_web() {
  plain_built || return
  echo "== build: the web page"
  if bash scripts/web.sh --build >build-web.log 2>&1; then
    steps "the explorer in a browser" timeout 900 python3 tests/web/web_test.py build-web build
  else
    tail -20 build-web.log
    summary+=("FAILED  build the web page (build-web.log)")
    failed=$((failed + 1))
  fi
}

# The arm64 cross build and its tests under qemu-user: the suite but for what stays native (the
# pyramid's page in the browser, the installed tree, the cluster's scripts) and what an emulator
# cannot keep to (signals that interrupt a call); then its outputs against the plain build's,
# and its package.
arm64_native_only='^(viewer|install)$|^SlurmScript\.|^StoppedTools\.|^SafeFile\.AWriteOrAReadASignalInterruptsIsRetried$'
stage_arm64() {
  if ! bash scripts/deps.sh --arm64; then
    summary+=("skipped arm64: its packages cannot be installed here")
    return
  fi
  plain_built || return
  build "arm64" build-arm64 all -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake || return
  suite "tests on arm64 under qemu-user" build-arm64 -LE 'window|cluster' -E "$arm64_native_only"
  steps "arm64's outputs against x86-64's" bash tests/arm64/same_outputs.sh build build-arm64
  steps "the arm64 package" bash tests/arm64/package.sh build-arm64-pkg
}

stage_fuzz() {
  steps "the PNG reader fuzzed for 5 s" bash fuzz/run.sh 5 png_reader
}

# The stages in their order, whatever the order they were named in.
for stage in "${stages[@]}"; do
  is_selected "$stage" && "stage_$stage"
done

echo
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
