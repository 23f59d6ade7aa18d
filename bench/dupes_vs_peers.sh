#!/usr/bin/env bash
# Duplicate scan against jdupes, rmlint and fdupes on the same generated trees,
# in one run: prints each tool's best time of several warm-cache runs, our
# ratio to each (ours / theirs: below 1 means we are faster), our phase
# times against `find` and `openssl speed`, and checks that our groups equal
# jdupes' groups (`jdupes -r -z`; without -H it treats hard links as one
# file, as we do).
#
#   bench/dupes_vs_peers.sh [BENCH_DUPES_BINARY]
#
# Environment: SCALE (default 1) multiplies the tree sizes, RUNS (default 3)
# the timed runs per tool, KEEP_TREES=1 keeps the generated trees.
# The peers are Debian packages installed here for the benchmark only.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
ours="${1:-}"
if [[ -z "$ours" ]]; then
    for b in "$here"/../build-e "$here"/../build; do
        if [[ -x "$b/bench/bench_dupes" ]]; then ours="$b/bench/bench_dupes"; break; fi
    done
fi
[[ -x "$ours" ]] || { echo "bench_dupes not found; build the target bench_dupes or pass its path" >&2; exit 2; }

SCALE="${SCALE:-1}"
RUNS="${RUNS:-3}"

missing=()
for tool in jdupes rmlint fdupes; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
    echo "installing ${missing[*]} for the benchmark" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/brenvo-dupes-bench-XXXXXX")"
if [[ "${KEEP_TREES:-0}" != 1 ]]; then trap 'rm -rf "$work"' EXIT; fi

echo "generating trees under $work (SCALE=$SCALE)" >&2
python3 - "$work" "$SCALE" <<'PY'
import os, random, sys
root, scale = sys.argv[1], int(sys.argv[2])

def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)

# Many small files, half of them in identical pairs, spread over nested folders.
rng = random.Random(1)
n = 20000 * scale
small = os.path.join(root, "small")
for i in range(n // 4):
    data = rng.randbytes(rng.randint(1, 8192))
    put(os.path.join(small, "d%02d" % (i % 50), "s%02d" % (i % 7), "a%06d.dat" % i), data)
    put(os.path.join(small, "e%02d" % (i % 37), "b%06d.dat" % i), data)
for i in range(n // 2):
    put(os.path.join(small, "u%02d" % (i % 60), "t%02d" % (i % 5), "u%06d.dat" % i),
        rng.randbytes(rng.randint(1, 8192)))

# Pairs of large identical files.
rng = random.Random(2)
large = os.path.join(root, "large")
for i in range(8 * scale):
    data = rng.randbytes(64 << 20)
    put(os.path.join(large, "x", "big%02d.bin" % i), data)
    put(os.path.join(large, "y", "copy%02d.bin" % i), data)

# Files of one length that differ only in their first byte.
rng = random.Random(3)
first = os.path.join(root, "firstbyte")
body = rng.randbytes(8 << 20)
for i in range(32 * scale):
    put(os.path.join(first, "f%03d.bin" % i), bytes([i]) + body)

# Nested folders, links, hard links, empty files and a FIFO.
rng = random.Random(4)
mixed = os.path.join(root, "mixed")
deep = os.path.join(mixed, *["level%d" % k for k in range(12)])
for i in range(200):
    data = rng.randbytes(rng.randint(0, 3000)) if i % 3 else b"common content %d" % (i % 10)
    put(os.path.join(deep if i % 2 else mixed, "n%03d" % (i % 20), "m%04d.txt" % i), data)
put(os.path.join(mixed, "empty1"), b"")
put(os.path.join(mixed, "sub", "empty2"), b"")
put(os.path.join(mixed, "A", "x.bin"), b"path order")
put(os.path.join(mixed, "A-B", "y.bin"), b"path order")
os.link(os.path.join(mixed, "A", "x.bin"), os.path.join(mixed, "A", "x-hardlink.bin"))
os.symlink(os.path.join(mixed, "A", "x.bin"), os.path.join(mixed, "file-link.bin"))
os.symlink(os.path.join(mixed, "A"), os.path.join(mixed, "dir-link"))
os.mkfifo(os.path.join(mixed, "pipe"))
os.mkfifo(os.path.join(mixed, "sub", "pipe2"))
PY

now_ns() { date +%s%N; }
# Best wall time in ms of RUNS runs (after one warm-up run) of the command.
best_ms() {
    local best="" t0 t1 ms
    (cd "$work" && timeout 600 "$@" >/dev/null 2>&1) || true
    for ((r = 0; r < RUNS; r++)); do
        t0=$(now_ns)
        (cd "$work" && timeout 600 "$@" >/dev/null 2>&1) || true
        t1=$(now_ns)
        ms=$(((t1 - t0) / 1000000))
        if [[ -z "$best" || $ms -lt $best ]]; then best=$ms; fi
    done
    echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; if (a <= 0) a = 1; printf "%.2f", a / b }'; }

# Groups as sets of file identities (device:inode), so that names of one file
# and the order inside a group do not matter.
normalise() {
    python3 -c '
import os, sys
mode, path = sys.argv[1], sys.argv[2]
groups, cur, last = [], [], None
for line in open(path, encoding="utf-8", errors="surrogateescape"):
    line = line.rstrip("\n")
    if mode == "ours":
        if not line: continue
        g, _, _, p = line.split("\t", 3)
        if g != last and cur: groups.append(cur); cur = []
        last = g; cur.append(p)
    else:
        if line: cur.append(line)
        elif cur: groups.append(cur); cur = []
if cur: groups.append(cur)
ids = sorted(sorted({"%d:%d" % (s.st_dev, s.st_ino) for s in map(lambda p: os.lstat(p), g)}) for g in groups)
for g in ids: print(" ".join(g))
' "$1" "$2"
}

peer_sha=$(openssl speed -evp sha256 -bytes 65536 -seconds 2 2>/dev/null | awk '/^sha256/ { v=$NF; sub(/k$/, "", v); printf "%.1f", v * 1000 / 1048576 }')
echo
echo "openssl speed -evp sha256 (64 KiB blocks): ${peer_sha} MiB/s"
failed=0
for tree in small large firstbyte mixed; do
    dir="$work/$tree"
    echo
    echo "== $tree: $(find "$dir" -type f | wc -l) files, $(du -sh "$dir" | cut -f1)"
    "$ours" "$dir" >"$work/$tree.ours" 2>/dev/null
    timeout 600 jdupes -r -z -q "$dir" >"$work/$tree.jdupes" 2>/dev/null || true
    if cmp -s <(normalise ours "$work/$tree.ours") <(normalise jdupes "$work/$tree.jdupes"); then
        echo "groups equal jdupes' groups: yes ($(grep -c keep "$work/$tree.ours" || true) groups)"
    else
        echo "groups equal jdupes' groups: NO"
        diff <(normalise ours "$work/$tree.ours") <(normalise jdupes "$work/$tree.jdupes") | head -10
        failed=1
    fi

    t_ours=$(best_ms "$ours" --quiet "$dir")
    t_jdupes=$(best_ms jdupes -r -z -q "$dir")
    # rmlint replaces its output file by renaming: never give it a device.
    t_rmlint=$(best_ms rmlint -T df -o fdupes:"$work/$tree.rmlint" "$dir")
    t_fdupes=$(best_ms fdupes -r -q "$dir")
    t_find=$(best_ms find "$dir" -printf '%s %i\n')
    phases=$("$ours" --quiet --repeat 3 "$dir" 2>&1 >/dev/null | tail -1)
    walk_ms=$(sed -E 's/.*walk ([0-9.]+) ms.*/\1/' <<<"$phases")
    hash_rate=$(sed -E 's/.*\(([0-9.]+) MiB\/s\).*/\1/' <<<"$phases")
    printf '%-8s %8s ms\n' ours "$t_ours"
    printf '%-8s %8s ms   ours/jdupes %s\n' jdupes "$t_jdupes" "$(ratio "$t_ours" "$t_jdupes")"
    printf '%-8s %8s ms   ours/rmlint %s\n' rmlint "$t_rmlint" "$(ratio "$t_ours" "$t_rmlint")"
    printf '%-8s %8s ms   ours/fdupes %s\n' fdupes "$t_fdupes" "$(ratio "$t_ours" "$t_fdupes")"
    echo "phases (warm): $phases"
    printf 'walk %s ms vs find -printf %%s %%i: %s ms (ratio %s)\n' "$walk_ms" "$t_find" "$(ratio "$walk_ms" "$t_find")"
    printf 'hash phase %s MiB/s = %s of openssl speed\n' "$hash_rate" \
        "$(awk -v a="$hash_rate" -v b="$peer_sha" 'BEGIN { printf "%.0f %%", (b > 0) ? 100 * a / b : 0 }')"
done
exit $failed
