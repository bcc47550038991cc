#!/usr/bin/env bash
# What one test process pays to start: a test program run on one small test, the way ctest runs
# each test (a process of its own), with a home and runtime folder of its own for every run.
#   bench/process_start.sh [--build DIR] [--runs N] [--program NAME] [--test FILTER]
# DIR defaults to build/, N to 15, NAME to test_app_utils (in DIR/tests), FILTER to the program's
# first test. Prints the medians of wall time, CPU time and minor page faults, the dynamic
# loader's own figures, the relocations of the application library and, when perf is installed,
# the page faults of one run by the file they fell in (the relocated pages of a library count
# under it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
runs=15
program=test_app_utils
filter=
usage() { echo "usage: $0 [--build DIR] [--runs N] [--program NAME] [--test FILTER]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --program) [ $# -ge 2 ] || usage; program=$2; shift 2 ;;
    --test) [ $# -ge 2 ] || usage; filter=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number" >&2; exit 2; }
bin=$build/tests/$program
[ -x "$bin" ] || { echo "no program $bin: build it first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (scripts/packages.txt lists it)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# Every run, the listing included, gets a home and runtime folder of its own.
fresh() {
  rm -rf "${work:?}/home"
  mkdir -p "$work/home/run"
  chmod 700 "$work/home/run"
}
run() { HOME=$work/home XDG_RUNTIME_DIR=$work/home/run "$@"; }

if [ -z "$filter" ]; then
  fresh
  filter=$(run "$bin" --gtest_list_tests 2>/dev/null | awk '/^[^ ]/ { suite = $1; next } { print suite $1; exit }')
  [ -n "$filter" ] || { echo "$program lists no test" >&2; exit 1; }
fi
fresh
run "$bin" --gtest_list_tests --gtest_filter="$filter" 2>/dev/null | grep -q '^ ' ||
  { echo "$program has no test that matches $filter" >&2; exit 1; }
echo "program: $program --gtest_filter=$filter, $runs runs; $(uptime)"

: >"$work/times"
for _ in $(seq "$runs"); do
  fresh
  run /usr/bin/time -f "%e %U %S %R" -a -o "$work/times" "$bin" --gtest_filter="$filter" >/dev/null 2>&1 ||
    { echo "the test failed" >&2; exit 1; }
done
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "wall $(awk '{ print $1 }' "$work/times" | median) s, CPU $(awk '{ print $2 + $3 }' "$work/times" | median) s," \
  "minor faults $(awk '{ print $4 }' "$work/times" | median | cut -d. -f1) (medians)"

fresh
run env LD_DEBUG=statistics LD_DEBUG_OUTPUT="$work/ld" "$bin" --gtest_filter="$filter" >/dev/null 2>&1 || true
# The last report is the program's own (a wrapper's would come first).
ld=$(ls -t "$work"/ld.* 2>/dev/null | head -1)
if [ -n "$ld" ]; then
  echo "dynamic loader: $(grep -E 'total startup time|^[^a-z]*number of (relative )?relocations' "$ld" |
    sed -E 's/^[[:space:]]*[0-9]+:[[:space:]]*//; s/[[:space:]]+/ /g' | paste -sd ';' | sed 's/;/; /g')"
fi

lib=$build/app/libvorlane_app.so
if [ -f "$lib" ]; then
  echo "libvorlane_app.so relocations:$(readelf -rW "$lib" | awk '$3 ~ /^R_X86_64_/ {
      kind = $3 == "R_X86_64_RELATIVE" ? "relative" : ($4 ~ /^0+$/ ? "to other objects" : "to its own symbols")
      n[kind]++ } END { for (k in n) printf " %s %d;", k, n[k] }')"
fi

if command -v perf >/dev/null && command -v python3 >/dev/null; then
  fresh
  if run perf record -q -e page-faults -c 1 -d -o "$work/faults.data" "$bin" --gtest_filter="$filter" >/dev/null 2>&1; then
    perf script -i "$work/faults.data" --show-mmap-events -F addr 2>/dev/null | python3 -c '
import collections, re, sys
maps, faults = [], []
for line in sys.stdin:
    if "PERF_RECORD_MMAP" in line:
        m = re.search(r"\[(0x[0-9a-f]+)\((0x[0-9a-f]+)\).*\s(\S+)\s*$", line)
        if m:
            maps.append((int(m.group(1), 16), int(m.group(2), 16), m.group(3).rsplit("/", 1)[-1]))
    elif line.strip():
        try:
            faults.append(int(line.split()[0], 16))
        except ValueError:
            pass
where = collections.Counter()
for a in faults:
    # The last mapping over an address is the one in force.
    name = next((n for s, l, n in reversed(maps) if s <= a < s + l), "anonymous")
    where[name] += 1
print(f"page faults of one run by file: {len(faults)} in all;",
      "; ".join(f"{n} {c}" for n, c in where.most_common(8)))
'
  fi
fi
