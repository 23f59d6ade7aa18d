#!/usr/bin/env bash
# Builds a deterministic tree of about 200,000 files in a temporary folder,
# then times the program's walker and find(1) on it in the same run (warm
# cache, best of N) and prints the ratios. Usage:
#   bench/walk_vs_find.sh <build dir> [files] [repeat]
set -euo pipefail
build=${1:?usage: $0 <build dir> [files] [repeat]}
files=${2:-200000}
repeat=${3:-5}
walk="$build/bench/bench_walk"
[ -x "$walk" ] || { echo "missing $walk (build the target bench_walk)" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/brenvo-walk-XXXXXX")
trap 'rm -rf "$root"' EXIT

# 200 top folders x 10 sub-folders x N files, sizes from a fixed formula.
python3 - "$root" "$files" <<'PY'
import os, sys
root, total = sys.argv[1], int(sys.argv[2])
per_leaf = max(1, total // 2000)
n = 0
for a in range(200):
    for b in range(10):
        d = os.path.join(root, f"d{a:03d}", f"s{b}")
        os.makedirs(d, exist_ok=True)
        for c in range(per_leaf):
            if n >= total:
                break
            with open(os.path.join(d, f"f{c:04d}.dat"), "wb") as f:
                f.write(b"x" * ((n * 7919) % 512))
            n += 1
print(f"tree: {n} files under {root}")
PY

best() {  # best wall time in ms of "$@" over $repeat runs
    local best_ms=
    for _ in $(seq "$repeat"); do
        local t0 t1 ms
        t0=$(date +%s%N)
        "$@" >/dev/null
        t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000000 ))
        if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    done
    echo "$best_ms"
}

find "$root" >/dev/null  # warm the cache
"$walk" "$root" | sed 's/^/walk: /'
find_plain=$(best find "$root")
find_sizes=$(best find "$root" -printf '%s\n')
walk_nostat=$(best "$walk" "$root" --no-stat --no-path)
walk_stat=$(best "$walk" "$root" --no-path)
walk_obj=$(best "$walk" "$root")
echo "find (names only):        ${find_plain} ms"
echo "find -printf %s (sizes):  ${find_sizes} ms"
echo "walker without sizes:     ${walk_nostat} ms"
echo "walker with sizes:        ${walk_stat} ms"
echo "walker with sizes and a path object per entry: ${walk_obj} ms"
awk -v a="$walk_nostat" -v b="$find_plain" -v c="$walk_stat" -v d="$find_sizes" 'BEGIN {
    printf "ratio walker/find, names only: %.2f\n", (b > 0 ? a / b : 0)
    printf "ratio walker/find, with sizes: %.2f\n", (d > 0 ? c / d : 0)
}'
