#!/usr/bin/env bash
# Runs the test suite several times while busy processes keep every core loaded, to find tests
# that pass only on a quiet machine.
#   bench/stress_tests.sh [--build DIR] [--runs N] [--jobs J] [--cores LIST] [--load L] [--] [CTEST ARGS...]
# DIR defaults to build/, N to 3, J (ctest -j) to 4, L (busy workers a core) to 1. With --cores
# (a taskset list such as 0,1) the suite and the load run pinned to those cores; otherwise the
# load covers every core this shell may use. Further arguments go to ctest as they stand
# (-R gateway, -L blender, -E ...); ctest's long options only after "--".
# Prints each failure with its run and a summary line; exits 1 when any test failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
runs=3
jobs=4
cores=
load_factor=1
ctest_args=()
usage() { echo "usage: $0 [--build DIR] [--runs N] [--jobs J] [--cores LIST] [--load L] [--] [CTEST ARGS...]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --cores) [ $# -ge 2 ] || usage; cores=$2; shift 2 ;;
    --load) [ $# -ge 2 ] || usage; load_factor=$2; shift 2 ;;
    -h|--help) usage ;;
    --) shift; ctest_args+=("$@"); break ;;
    --*) echo "unknown option $1 (ctest's own go after --)" >&2; usage ;;
    *) ctest_args+=("$1"); shift ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number" >&2; exit 2; }
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "--jobs needs a positive number" >&2; exit 2; }
[[ "$load_factor" =~ ^[1-9][0-9]*$ ]] || { echo "--load needs a positive number (busy workers a core)" >&2; exit 2; }
[ -f "$build/CTestTestfile.cmake" ] || { echo "no tests in $build: configure and build it first" >&2; exit 2; }
command -v stress-ng >/dev/null || { echo "stress-ng is not installed (scripts/packages.txt lists it)" >&2; exit 2; }

pin=()
if [ -n "$cores" ]; then
  taskset -c "$cores" true 2>/dev/null || { echo "--cores $cores is not a core list of this machine" >&2; exit 2; }
  pin=(taskset -c "$cores")
fi
ncores=$("${pin[@]}" nproc)

logs=$(mktemp -d /tmp/vorlane-stress-tests.XXXXXX)
# The load and the suite run in sessions of their own, so that each goes as a whole group.
load=
suite=
stop() {
  local pid
  for pid in $suite $load; do
    kill -TERM -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  suite=
  load=
}
trap stop EXIT
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM

# L CPU workers a core.
setsid "${pin[@]}" stress-ng --cpu $((ncores * load_factor)) --quiet >"$logs/load.log" 2>&1 &
load=$!
sleep 1
kill -0 "$load" 2>/dev/null || { echo "the load did not start: $(cat "$logs/load.log")" >&2; exit 2; }

failures=0
tests=0
per_run=
for run in $(seq 1 "$runs"); do
  log=$logs/run$run.log
  status=0
  # In the background, so that a signal meanwhile is handled at once.
  setsid "${pin[@]}" ctest --test-dir "$build" -j "$jobs" --output-on-failure "${ctest_args[@]}" >"$log" 2>&1 &
  suite=$!
  wait "$suite" || status=$?
  suite=
  total=$(sed -n 's/.*tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  if grep -q "^No tests were found" "$log"; then
    echo "no tests match: ${ctest_args[*]}" >&2
    rm -rf "$logs"
    exit 2
  fi
  if [ -z "$total" ]; then
    echo "run $run: ctest gave no result (status $status), see $log" >&2
    failures=$((failures + 1))
    continue
  fi
  tests=$((tests + total))
  [ -z "$per_run" ] || [ "$per_run" = "$total" ] && per_run=$total || per_run=mixed
  # ctest's closing list: "<tab>  12 - Suite.Case (Failed)".
  failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\)$/\1/p')
  if [ -n "$failed" ]; then
    while IFS= read -r line; do
      echo "run $run: FAILED $line"
      failures=$((failures + 1))
    done <<<"$failed"
  elif [ "$status" != 0 ]; then
    echo "run $run: ctest failed (status $status) without a failed test, see $log" >&2
    failures=$((failures + 1))
  fi
done
stop

plural() { [ "$1" = 1 ] && echo "$1 $2" || echo "$1 ${2}s"; }
where="on $(plural "$ncores" core)"
[ -n "$cores" ] && where="pinned to $(plural "$ncores" core) ($cores)"
counted=$(plural "$tests" test)
[ -n "$per_run" ] && [ "$per_run" != mixed ] && [ "$runs" -gt 1 ] && counted="$(plural "$per_run" test) a run"
echo "$(plural "$runs" "loaded run") $where, $(plural "$load_factor" "busy worker") a core, ctest -j $jobs: $counted, $(plural "$failures" failure)"
if [ "$failures" -gt 0 ]; then
  echo "logs: $logs"
  exit 1
fi
rm -rf "$logs"
