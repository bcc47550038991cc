#!/usr/bin/env bash
# Clean-build cost of the project: compiler and linker CPU seconds by top folder, the compile
# steps with the highest peak memory, and the wall time of a clean `scripts/test` pinned to two
# cores, measured on a fresh clone of HEAD.
#   bench/build_time.sh [--cores 0,1] [--jobs N] [--keep] [--rev REV]
# (--jobs defaults to the number of cores given; the wall time is only comparable at two.)
# ccache is bypassed so that every figure is a build from nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1
jobs=
keep=0
rev=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --rev) rev=$2; shift 2 ;;
    *) echo "usage: $0 [--cores LIST] [--jobs N] [--keep] [--rev REV]" >&2; exit 2 ;;
  esac
done

[ -n "$jobs" ] || jobs=$(taskset -c "$cores" nproc)
work=$(mktemp -d /tmp/vorlane-build-time.XXXXXX)
[ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
git clone --quiet --no-hardlinks "$root" "$work/src"
git -C "$work/src" checkout --quiet "$rev"

# Every compile and link goes through this launcher, which appends
# "<cpu seconds> <peak memory KB> <output>".
log=$work/steps.log
cat >"$work/timed" <<'EOF'
#!/usr/bin/env bash
measure=$(mktemp "$VORLANE_TIMED_LOG.XXXXXX")
/usr/bin/time -f '%U %S %M' -o "$measure" "$@"
rc=$?
out=
prev=
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a
done
read -r u s m < <(tail -n 1 "$measure")
rm -f "$measure"
echo "$(echo "$u+$s" | bc) $m $PWD/$out" >>"$VORLANE_TIMED_LOG"
exit $rc
EOF
chmod +x "$work/timed"

export VORLANE_TIMED_LOG=$log CCACHE_DISABLE=1
export CMAKE_CXX_COMPILER_LAUNCHER=$work/timed CMAKE_CXX_LINKER_LAUNCHER=$work/timed
: >"$log"
start=$(date +%s.%N)
status=0
CMAKE_BUILD_PARALLEL_LEVEL=$jobs taskset -c "$cores" "$work/src/scripts/test" >"$work/test.log" 2>&1 || status=$?
end=$(date +%s.%N)

src=$work/src
awk -v src="$src/" -v bld="$src/build/" '
  {
    cpu = $1; mem = $2; path = $3
    # Object paths are <build>/<folder>/CMakeFiles/... or <build>/<folder>/...; links likewise.
    sub(bld, "", path)
    split(path, p, "/")
    top = p[1]
    if (path ~ /CMakeFiles\/[^\/]+\.dir\/[^\/]*\.(so|a)?$/ || $3 !~ /\.o$/) kind = "link"; else kind = "compile"
    if (kind == "compile" && mem > 2 * 1024 * 1024) over++
    total[top] += cpu; all += cpu
    if (kind == "link") links += cpu
  }
  END {
    printf "%-10s %10s\n", "folder", "cpu s"
    for (t in total) printf "%-10s %10.1f\n", t, total[t] | "sort"
    close("sort")
    printf "%-10s %10.1f  (of which linking %.1f)\n", "total", all, links
    printf "compile steps over 2 GB of memory: %d\n", over
  }' "$log"
echo "the steps with the highest peak memory (MB, cpu s):"
{ sort -k2,2nr "$log" || true; } | head -n 12 | awk -v bld="$src/build/" '{ p = $3; sub(bld, "", p); printf "  %6.0f %7.1f  %s\n", $2 / 1024, $1, p }' 
printf 'clean scripts/test on cores %s: %.0f s wall (exit %d)\n' "$cores" "$(echo "$end - $start" | bc)" "$status"
grep -E 'tests passed|tests failed' "$work/test.log" || tail -n 20 "$work/test.log"
[ "$keep" = 1 ] && echo "kept $work"
exit "$status"
