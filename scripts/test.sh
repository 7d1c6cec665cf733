#!/usr/bin/env bash
# Builds and runs the test stages: the suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the plain suite, the explorer in a real window, and the web page in a headless browser. Every
# stage runs even when one before it failed; the last line counts the tests of the whole run,
# and the exit status is non-zero when anything failed.
#   bash scripts/test.sh [STAGE...]   only the named stages (all when none); --list names them
# CARDIOLUX_WERROR=ON in the environment turns compiler warnings into errors in every build.
set -uo pipefail
cd "$(dirname "$0")/.."

stages=(sanitize plain window web)
declare -A about=(
  [sanitize]="the suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/"
  [plain]="the plain suite with the install into a temporary prefix, in build/"
  [window]="the explorer in a real window under Xvfb (builds build/ as needed)"
  [web]="the web page in headless Chromium, in build-web/ (builds build/ as needed)"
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

# The stages in their order, whatever the order they were named in.
for stage in "${stages[@]}"; do
  is_selected "$stage" && "stage_$stage"
done

echo
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
