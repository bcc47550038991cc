#!/usr/bin/env bash
# Prints the clean build time of the generated API records (vorlane_gql) with two jobs.
# The generator and the GraphQL library are built first and timed apart, so the figure is
# the generation plus the compilation of the records and their runtime.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(mktemp -d /tmp/vorlane-gql-bench.XXXXXX)"
trap 'rm -rf "$dir"' EXIT
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null 2>&1
start=$(date +%s.%N)
cmake --build "$dir" --target gqlgen -j 2 >/dev/null
tool=$(date +%s.%N)
cmake --build "$dir" --target vorlane_gql -j 2 >/dev/null
end=$(date +%s.%N)
kinds=$(grep -vc "^list-" "$dir/gql/records.txt")
awk -v a="$start" -v b="$tool" 'BEGIN { printf "gqlgen and vorlane_graphql: %.1f s\n", b - a }'
awk -v a="$tool" -v b="$end" -v k="$kinds" 'BEGIN { printf "vorlane_gql clean build, 2 jobs: %.1f s (%d kinds)\n", b - a, k }'
