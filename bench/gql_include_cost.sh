#!/usr/bin/env bash
# Prints what the API record headers cost the sources that include them: for each source, the
# size of its preprocessed text (and the part of it from the generated headers) and the best of five (RUNS) syntax-only compiles on core 1, with the
# flags of its target in <build>/compile_commands.json (unity builds list their batches there,
# so the flags are taken from any entry of the same target).
#
#   bench/gql_include_cost.sh build tests/gql/jobs/job_records_test.cpp ...
set -euo pipefail
build="$1"
shift
root="$(cd "$(dirname "$0")/.." && pwd)"
printf "%-55s %12s %12s %10s\n" "source" "preprocessed" "of records" "syntax"
for src in "$@"; do
  target="test_$(dirname "$src" | sed 's|^tests/||; s|/|_|g')"
  flags=$(python3 - "$build/compile_commands.json" "$target" <<'EOF'
import json, shlex, sys
entries = json.load(open(sys.argv[1]))
marker = "/CMakeFiles/" + sys.argv[2] + ".dir/"
for e in entries:
    if marker in e["command"]:
        args = shlex.split(e["command"])[1:]
        out = []
        skip = False
        for a in args:
            if skip:
                skip = False
                continue
            if a in ("-o", "-c"):
                skip = True
                continue
            out.append(a)
        print(shlex.join(out))
        break
EOF
)
  [ -n "$flags" ] || { echo "no compile command for $target" >&2; exit 1; }
  pre=$(mktemp)
  (cd "$build" && eval g++ $flags -E "$root/$src") >"$pre"
  size=$(wc -c <"$pre")
  # Bytes that come from the generated record headers, by the preprocessor's line markers.
  generated=$(awk -v dir="$(cd "$build" && pwd)/gql/generated/" '
    /^# [0-9]+ "/ { file = $3; gsub(/"/, "", file); mine = index(file, dir) == 1; next }
    mine { n += length($0) + 1 }
    END { print n + 0 }' "$pre")
  rm -f "$pre"
  best=""
  for _ in $(seq "${RUNS:-5}"); do
    start=$(date +%s.%N)
    (cd "$build" && eval taskset -c 1 g++ $flags -fsyntax-only "$root/$src")
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best="$t"; fi
  done
  printf "%-55s %9.1f KB %9.1f KB %8s s\n" "$src" "$(awk -v s="$size" 'BEGIN { print s / 1024 }')" \
    "$(awk -v s="$generated" 'BEGIN { print s / 1024 }')" "$best"
done
