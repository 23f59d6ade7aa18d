#!/usr/bin/env bash
# Duplicate scan against jdupes, rmlint and fdupes on the same generated trees,
# in one run: prints each tool's best time of several warm-cache runs, our
# ratio to each (ours / theirs: below 1 means we are faster), our phase
# times against `find`, our one-thread hash rate against `openssl speed`, and
# checks that our groups equal jdupes' groups (`jdupes -r -z`; without -H it
# treats hard links as one file, as we do).
#
#   bench/dupes_vs_peers.sh [BENCH_DUPES_BINARY]
#
# Environment: SCALE (default 1) multiplies the tree sizes, RUNS (default 3)
# the timed runs per tool, KEEP_TREES=1 keeps the generated trees, THREADS
# (default "auto 2") the hashing-thread settings we are timed with, each a
# count or "auto" (the program's own choice: one per core, one on a
# rotational disk); the peers are timed once for all of them.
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
ours="$(realpath "$ours")"  # the timed runs start in the work folder

SCALE="${SCALE:-1}"
RUNS="${RUNS:-3}"
read -r -a THREAD_SETTINGS <<<"${THREADS:-auto 2}"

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
    put(os.path.join(first, "f%03d.bin" % i), bytes([i % 256]) + body[1:])

# Files of one length that differ only in their last byte.
rng = random.Random(5)
last = os.path.join(root, "lastbyte")
body = rng.randbytes((1 << 20) - 1)
for i in range(200 * scale):
    put(os.path.join(last, "l%04d.bin" % i), body + bytes([i % 256]))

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
# The trees just written are still being flushed to disk; timing during the
# flush would slow whichever tool runs first.
sync

# Best wall time in ms (two decimals) of RUNS runs, after one warm-up run, of
# the command, started straight from a timer process: through a subshell,
# `timeout` and `date` every run cost about 20 ms more and was counted in whole
# ms, more than the whole scan of the smaller trees takes. A command that runs
# in under 200 ms is run at least 15 times, since three runs of a few ms leave
# the ratio to chance.
best_ms() {
    python3 - "$work" "$RUNS" "$@" <<'PY' || echo 0
import subprocess, sys, time
cwd, runs, cmd = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def once():
    t0 = time.perf_counter_ns()
    try:
        subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    except subprocess.TimeoutExpired:
        pass
    return (time.perf_counter_ns() - t0) / 1e6
if once() < 200: runs = max(runs, 15)
print("%.2f" % min(once() for _ in range(runs)))
PY
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.01; if (a <= 0) a = 0.01; printf "%.2f", a / b }'; }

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

thread_args() { if [[ "$1" == auto ]]; then :; else echo "--threads $1"; fi; }

peer_sha=$(openssl speed -evp sha256 -bytes 65536 -seconds 2 2>/dev/null | awk '/^sha256/ { v=$NF; sub(/k$/, "", v); printf "%.1f", v * 1000 / 1048576 }')
echo
echo "cores: $(nproc); openssl speed -evp sha256 (64 KiB blocks, one core): ${peer_sha} MiB/s"
echo "baseline: a process that does nothing (true) takes $(best_ms true) ms through this harness"
failed=0
declare -A T
for tree in small large firstbyte lastbyte mixed; do
    dir="$work/$tree"
    echo
    echo "== $tree: $(find "$dir" -type f | wc -l) files, $(du -sh --apparent-size "$dir" | cut -f1)"
    timeout 600 jdupes -r -z -q "$dir" >"$work/$tree.jdupes" 2>/dev/null || true
    for th in "${THREAD_SETTINGS[@]}"; do
        # shellcheck disable=SC2046
        "$ours" $(thread_args "$th") "$dir" >"$work/$tree.ours" 2>/dev/null
        if cmp -s <(normalise ours "$work/$tree.ours") <(normalise jdupes "$work/$tree.jdupes"); then
            echo "threads $th: groups equal jdupes' groups: yes ($(grep -c keep "$work/$tree.ours" || true) groups)"
        else
            echo "threads $th: groups equal jdupes' groups: NO"
            diff <(normalise ours "$work/$tree.ours") <(normalise jdupes "$work/$tree.jdupes") | head -10
            failed=1
        fi
        # shellcheck disable=SC2046
        T[$tree,ours,$th]=$(best_ms "$ours" --quiet $(thread_args "$th") "$dir")
        # shellcheck disable=SC2046
        phases=$("$ours" --quiet --repeat 3 $(thread_args "$th") "$dir" 2>&1 >/dev/null | tail -1)
        echo "threads $th, phases (warm): $phases"
    done
    T[$tree,jdupes]=$(best_ms jdupes -r -z -q "$dir")
    # rmlint replaces its output file by renaming: never give it a device.
    T[$tree,rmlint]=$(best_ms rmlint -T df -o fdupes:"$work/$tree.rmlint" "$dir")
    T[$tree,fdupes]=$(best_ms fdupes -r -q "$dir")
    t_find=$(best_ms find "$dir" -printf '%s %i\n')
    walk_ms=$(sed -E 's/.*walk ([0-9.]+) ms.*/\1/' <<<"$phases")
    printf 'walk %s ms vs find -printf %%s %%i: %s ms (ratio %s)\n' "$walk_ms" "$t_find" "$(ratio "$walk_ms" "$t_find")"
done

# The hash alone on one thread: every file of `large` is read whole.
hash_rate=$("$ours" --quiet --repeat 3 --threads 1 "$work/large" 2>&1 >/dev/null | tail -1 |
    sed -E 's/.*hash [0-9.]+ ms \(([0-9.]+) MiB\/s.*/\1/')
echo
printf 'hash on one thread: %s MiB/s = %s of openssl speed\n' "$hash_rate" \
    "$(awk -v a="$hash_rate" -v b="$peer_sha" 'BEGIN { printf "%.0f %%", (b > 0) ? 100 * a / b : 0 }')"

for th in "${THREAD_SETTINGS[@]}"; do
    echo
    echo "best of $RUNS warm (15 for runs under 200 ms), ms; ours with threads: $th; cores: $(nproc)"
    printf '| %-9s | %7s | %7s | %7s | %7s | %11s | %11s | %11s |\n' tree ours jdupes rmlint fdupes ours/jdupes ours/rmlint ours/fdupes
    printf '|%s|\n' "-----------|---------|---------|---------|---------|-------------|-------------|-------------"
    for tree in small large firstbyte lastbyte mixed; do
        o=${T[$tree,ours,$th]}
        printf '| %-9s | %7s | %7s | %7s | %7s | %11s | %11s | %11s |\n' "$tree" "$o" "${T[$tree,jdupes]}" \
            "${T[$tree,rmlint]}" "${T[$tree,fdupes]}" "$(ratio "$o" "${T[$tree,jdupes]}")" \
            "$(ratio "$o" "${T[$tree,rmlint]}")" "$(ratio "$o" "${T[$tree,fdupes]}")"
    done
done
exit $failed
