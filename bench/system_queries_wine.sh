#!/usr/bin/env bash
# "Find All Files" over 100,000 files in 1,000 folders under Wine beside a bare FindFirstFile walk
# of the same tree (same run), and `find` on the host over the same tree; then the time per "Get
# System Settings" query. Run by ./kel bench once Wine is up. Prints figures, never fails on time.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=out/win32/win32_system_queries_bench.exe
[ -f "$exe" ] || { echo "system_queries_wine: $exe not built" >&2; exit 0; }
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for d in $(seq 1000); do
    mkdir "$tree/d$d"
    (cd "$tree/d$d" && touch $(seq -f 'f%g.txt' 100))
done
start=$(date +%s.%N)
count=$(find "$tree" -type f | wc -l)
end=$(date +%s.%N)
echo "host find: $count files in $(echo "$end - $start" | bc) s"
wine "$exe" "Z:$(echo "$tree" | tr / '\\')" </dev/null 2>/dev/null
