#!/usr/bin/env bash
# Builds every benchmark program and runs each once on a tiny input, so that none stops building
# or running unseen (the tests benches.build and benches.smoke; the figures of such a run mean
# nothing).
#   bench/smoke.sh [--built] BUILD_DIR [CMAKE]
# A program fails when it does not build, exits other than 0, or one of its benchmarks reports
# an error. Each runs in a home, runtime and temporary folder of its own; two run at a time
# (VORLANE_SMOKE_JOBS). --built runs the programs already built (the test benches.smoke, whose
# fixture benches.build builds them while it holds the build tree).
set -uo pipefail
built=0
if [ "${1:-}" = --built ]; then
  built=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--built] BUILD_DIR [CMAKE]" >&2; exit 2; }
build=$(cd "$1" && pwd)
cmake=${2:-cmake}
src=$(cd "$(dirname "$0")" && pwd)

if [ $built = 0 ] && ! "$cmake" --build "$build" --target benches; then
  echo "smoke: the benches did not build" >&2
  exit 1
fi

# The sizes the benches read from the environment, at their smallest; VORLANE_BENCH_SMOKE shrinks
# those fixed in their code (support/bench_smoke.h).
export VORLANE_BENCH_SMOKE=1 QT_QPA_PLATFORM=offscreen
export VORLANE_DOWNLOAD_BENCH_MB=1 VORLANE_UPLOAD_BENCH_MB=1 VORLANE_HDIFF_BENCH_MB=1
export VORLANE_EXTRACT_BENCH_MB=1 VORLANE_COMPACT_BENCH_MB=1
export VORLANE_TAKE_MD5_BENCH_MB=1 VORLANE_TAKE_UNZIP_BENCH_MB=2
unset VORLANE_HDIFF_BENCH_DIR VORLANE_BLEND_SAVE_BENCH_DIR VORLANE_HDIFFZ VORLANE_HPATCHZ

# The arguments of a program's run. Google Benchmark programs run each benchmark once (1.7 takes
# the minimum time in seconds; 0 stops after the first iteration) and write their results, whose
# errors fail the run; programs with a main of their own take no arguments unless named here.
args_of() {
  local name=$1 out=$2
  case $name in
    blend_save_bench) echo "--size_mb=1 --runs=1"; return ;;
  esac
  grep -q '<benchmark/benchmark.h>' "$src/$name.cpp" || return 0
  local args="--benchmark_min_time=0 --benchmark_out=$out --benchmark_out_format=json"
  case $name in
    hdiff_bench | scene_extract_bench | take_download_bench) args+=" --runs=1" ;;
  esac
  echo "$args"
}

# Milliseconds since the epoch, and a span of them as seconds.
ms() { echo $(($(date +%s%N) / 1000000)); }
secs() { printf '%d.%d' $(($1 / 1000)) $(($1 % 1000 / 100)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-bench-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One program's run; its verdict line goes to $work/<name>/verdict, and "failed" marks a failure.
smoke_one() {
  local name=$1 dir=$work/$1 rc seconds why t0 args
  mkdir -p "$dir/home" "$dir/runtime" "$dir/tmp"
  chmod 700 "$dir/runtime"
  read -r -a args <<<"$(args_of "$name" "$dir/results.json")"
  t0=$(ms)
  (
    cd "$dir/tmp" &&
      HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime TMPDIR=$dir/tmp XDG_CONFIG_HOME=$dir/home/.config \
        XDG_DATA_HOME=$dir/home/.local/share XDG_CACHE_HOME=$dir/home/.cache \
        timeout -k 10 300 "$build/bench/$name" "${args[@]}"
  ) >"$dir/log" 2>&1
  rc=$?
  seconds=$(secs $(($(ms) - t0)))
  why=
  if [ $rc -eq 124 ]; then
    why="no end within 300 s"
  elif [ $rc -ne 0 ]; then
    why="exit $rc"
  elif [[ " ${args[*]} " == *" --benchmark_out="* ]]; then
    if [ ! -s "$dir/results.json" ]; then
      why="no results written"
    elif grep -q '"error_occurred": true' "$dir/results.json"; then
      why="a benchmark reported an error"
    fi
  fi
  if [ -n "$why" ]; then
    printf 'FAIL %-28s %6s s  %s: %s\n' "$name" "$seconds" "$why" "${args[*]}" >"$dir/verdict"
    sed 's/^/    /' "$dir/log" | tail -n 40 >>"$dir/verdict"
    : >"$dir/failed"
  else
    printf 'ok   %-28s %6s s\n' "$name" "$seconds" >"$dir/verdict"
  fi
}

# Two programs run at a time: a smoke run mostly waits on its children, sockets and files, and on
# a small machine this test is the last one of the suite, so one at a time would leave a core idle.
parallel=${VORLANE_SMOKE_JOBS:-2}
failed=()
ran=()
start=$(ms)
for cpp in "$src"/*_bench.cpp; do
  name=$(basename "$cpp" .cpp)
  ran+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  smoke_one "$name" &
done
wait
for name in "${ran[@]}"; do
  if [ ! -s "$work/$name/verdict" ]; then
    echo "FAIL $name: its run gave no verdict"
    failed+=("$name")
    continue
  fi
  cat "$work/$name/verdict"
  [ -e "$work/$name/failed" ] && failed+=("$name")
done
echo "smoke: ${#ran[@]} benches run in $(secs $(($(ms) - start))) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "smoke: failed: ${failed[*]}" >&2
  exit 1
fi
