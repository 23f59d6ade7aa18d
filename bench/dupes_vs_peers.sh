#!/usr/bin/env bash
# Duplicate scan against jdupes and rmlint on the same generated trees, side by
# side in one run: every tool and thread setting once per round, the rounds'
# order turned each time, the median of RUNS rounds after a warm-up round
# (warm cache). Prints each time, our ratio to each peer (ours / theirs: below
# 1 means we are faster), our phases, and checks that our groups equal
# jdupes' groups (`jdupes -r -z`; without -H it takes hard links as one file,
# as we do) on every tree and thread setting.
#
#   bench/dupes_vs_peers.sh [BENCH_DUPES_BINARY]
#
# Environment: RUNS (default 5) rounds; THREADS (default "8 auto 1") the
# reading-thread settings we are timed with, each a count or "auto" (the
# program's own choice); TREES (default all) the trees to run; TREES_DIR a
# folder that keeps the trees between runs (made there when missing;
# otherwise a new folder, removed at the end); COLD=1 starts every timed run
# with the tree's file contents out of the system's cache (after a sync,
# posix_fadvise DONTNEED over every file: no privileges needed; the folders'
# entries and the files' inodes stay cached, so the walk is still warm). The
# peers are Debian packages installed here for the benchmark only.
#
# The trees: small, large, firstbyte, first4, lastbyte, many, profile and
# mixed (checked, not timed), as bench/dupes_trees.py describes and makes
# them.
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

RUNS="${RUNS:-5}"
COLD="${COLD:-0}"
read -r -a THREAD_SETTINGS <<<"${THREADS:-8 auto 1}"
read -r -a TIMED <<<"${TREES:-small large firstbyte first4 lastbyte many profile}"

missing=()
for tool in jdupes rmlint; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
    echo "installing ${missing[*]} for the benchmark" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/brenvo-dupes-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
trees="${TREES_DIR:-$work/trees}"
mkdir -p "$trees"

echo "trees under $trees" >&2
python3 "$here/dupes_trees.py" make "$trees" "${TIMED[@]}" mixed
# Trees just written are still being flushed to disk; timing during the
# flush would slow whichever tool runs first.
sync

# Groups as sets of file identities (device:inode), so that names of one file
# and the order inside a group do not matter.
normalise() { python3 "$here/dupes_trees.py" groups "$1" "$2"; }

thread_args() { if [[ "$1" == auto ]]; then :; else echo "--threads $1"; fi; }

failed=0
echo
echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for tree in "${TIMED[@]}" mixed; do
    dir="$trees/$tree"
    echo "== $tree: $(find "$dir" -type f | wc -l) files, $(du -sh --apparent-size "$dir" | cut -f1)"
    jdupes -r -z -q "$dir" >"$work/$tree.jdupes" 2>"$work/$tree.jdupes.err" || true
    for th in "${THREAD_SETTINGS[@]}"; do
        # shellcheck disable=SC2046
        "$ours" $(thread_args "$th") "$dir" >"$work/$tree.ours" 2>"$work/$tree.ours.err"
        if cmp -s <(normalise ours "$work/$tree.ours") <(normalise jdupes "$work/$tree.jdupes"); then
            echo "  threads $th: groups equal jdupes' groups ($(grep -c keep "$work/$tree.ours" || true) groups)"
        else
            echo "  threads $th: groups equal jdupes' groups: NO"
            diff <(normalise ours "$work/$tree.ours") <(normalise jdupes "$work/$tree.jdupes") | head -10
            failed=1
        fi
    done
done

# One round runs every command once, starting each from this timer process
# (through a shell, timeout and date every run cost about 20 ms more than the
# smaller trees take); the commands' order turns from round to round, so that
# the machine's changing load falls on all of them alike. Output goes to a
# file of the work folder.
cat >"$work/rounds.py" <<'PY'
import json, signal, statistics, subprocess, sys, time
import os
work, runs, commands = sys.argv[1], int(sys.argv[2]), json.loads(sys.argv[3])
cold = sys.argv[4] if len(sys.argv) > 4 else None  # a tree to take out of the cache before each run
names = list(commands)
def evict(tree):
    os.sync()
    for folder, _, files in os.walk(tree):
        for name in files:
            try:
                fd = os.open(os.path.join(folder, name), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
            except OSError:
                continue
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            except OSError:
                pass
            os.close(fd)
# A command that hangs is killed after 30 minutes by an alarm, not by a wait
# with a time-out: such a wait polls the child at doubling spells (0.5 ms up
# to 50 ms), so every time came out as the next poll (15.5, 31.5, 63.5 ms...).
running = []
signal.signal(signal.SIGALRM, lambda *_: running and running[0].kill())
def once(cmd):
    if cold: evict(cold)
    with open(work + "/round.out", "wb") as out:
        signal.alarm(1800)
        t0 = time.perf_counter_ns()
        running[:] = [subprocess.Popen(cmd, cwd=work, stdout=out, stderr=subprocess.STDOUT)]
        running[0].wait()
        t = (time.perf_counter_ns() - t0) / 1e6
        signal.alarm(0)
        return t
for n in names: once(commands[n])  # warm-up: the tree into the cache, the programs into memory
times = {n: [] for n in names}
for r in range(runs):
    for n in names[r % len(names):] + names[:r % len(names)]:
        times[n].append(once(commands[n]))
print(json.dumps({n: statistics.median(t) for n, t in times.items()}))
PY

declare -A T
baseline=$(python3 "$work/rounds.py" "$work" 15 '{"true": ["true"]}' | python3 -c 'import json,sys; print("%.2f" % json.load(sys.stdin)["true"])')
for tree in "${TIMED[@]}"; do
    dir="$trees/$tree"
    commands="{\"jdupes\": [\"jdupes\", \"-r\", \"-z\", \"-q\", \"$dir\"],"
    # rmlint replaces its output file by renaming: it writes into the work folder.
    commands+=" \"rmlint\": [\"rmlint\", \"-T\", \"df\", \"-o\", \"fdupes:$work/$tree.rmlint\", \"$dir\"],"
    commands+=" \"find\": [\"find\", \"$dir\", \"-printf\", \"%s %i\\\\n\"]"
    for th in "${THREAD_SETTINGS[@]}"; do
        # shellcheck disable=SC2207
        args=($(thread_args "$th"))
        commands+=", \"ours $th\": [\"$ours\", \"--quiet\""
        for a in "${args[@]}"; do commands+=", \"$a\""; done
        commands+=", \"$dir\"]"
    done
    commands+="}"
    echo "timing $tree ($RUNS rounds)..." >&2
    medians=$(python3 "$work/rounds.py" "$work" "$RUNS" "$commands" $([[ "$COLD" == 1 ]] && echo "$dir"))
    while IFS=$'\t' read -r name ms; do T[$tree,$name]=$ms; done < <(python3 -c '
import json, sys
for k, v in json.loads(sys.argv[1]).items(): print("%s\t%.2f" % (k, v))' "$medians")
    for th in "${THREAD_SETTINGS[@]}"; do
        # shellcheck disable=SC2046
        T[$tree,phases,$th]=$("$ours" --quiet --repeat 3 $(thread_args "$th") "$dir" 2>&1 >"$work/phases.out" | tail -1)
    done
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.01; printf "%.2f", a / b }'; }
echo
echo "median of $RUNS rounds, $([[ "$COLD" == 1 ]] && echo "cold (file contents out of the cache)" || echo warm), ms; cores $(nproc); a process that does nothing (true): $baseline ms"
echo "load average after: $load_after"
header="| tree | jdupes | rmlint"
rule="|---|---|---"
for th in "${THREAD_SETTINGS[@]}"; do header+=" | ours $th"; rule+="|---"; done
for th in "${THREAD_SETTINGS[@]}"; do header+=" | $th / jdupes"; rule+="|---"; done
for th in "${THREAD_SETTINGS[@]}"; do header+=" | $th / rmlint"; rule+="|---"; done
fixed=()
for th in "${THREAD_SETTINGS[@]}"; do [[ "$th" == auto ]] || fixed+=("$th"); done
has_auto=0
for th in "${THREAD_SETTINGS[@]}"; do [[ "$th" == auto ]] && has_auto=1; done
if ((has_auto && ${#fixed[@]})); then header+=" | auto / best fixed"; rule+="|---"; fi
echo "$header |"
echo "$rule|"
for tree in "${TIMED[@]}"; do
    row="| $tree | ${T[$tree,jdupes]} | ${T[$tree,rmlint]}"
    for th in "${THREAD_SETTINGS[@]}"; do row+=" | ${T[$tree,ours $th]}"; done
    for th in "${THREAD_SETTINGS[@]}"; do row+=" | $(ratio "${T[$tree,ours $th]}" "${T[$tree,jdupes]}")"; done
    for th in "${THREAD_SETTINGS[@]}"; do row+=" | $(ratio "${T[$tree,ours $th]}" "${T[$tree,rmlint]}")"; done
    if ((has_auto && ${#fixed[@]})); then
        best=""
        for th in "${fixed[@]}"; do
            t=${T[$tree,ours $th]}
            if [[ -z "$best" ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
        done
        row+=" | $(ratio "${T[$tree,ours auto]}" "$best")"
    fi
    echo "$row |"
done

echo
echo "targets: where jdupes takes 50 ms or more, a pool of threads at most 0.5 times its time and the"
echo "program's own choice at most 0.6; where it takes less, at most 2 ms more than it"
for tree in "${TIMED[@]}"; do
    j=${T[$tree,jdupes]}
    for th in "${THREAD_SETTINGS[@]}"; do
        [[ "$th" == 1 ]] && continue
        o=${T[$tree,ours $th]}
        verdict=$(awk -v o="$o" -v j="$j" -v auto="$([[ $th == auto ]] && echo 1 || echo 0)" 'BEGIN {
            if (j >= 50) { lim = auto ? 0.6 : 0.5; printf "%s (%.2f, target %.1f)", (o <= lim * j) ? "met" : "NOT met", o / j, lim }
            else printf "%s (%.2f ms more, target 2)", (o <= j + 2) ? "met" : "NOT met", o - j }')
        echo "  $tree, threads $th: $verdict"
    done
done

echo
echo "phases (warm, the last of 3 runs; first and full reads overlap: first read is until the last first block)"
for tree in "${TIMED[@]}"; do
    for th in "${THREAD_SETTINGS[@]}"; do
        echo "  $tree, threads $th: $(sed -E 's/^run [0-9]+: //' <<<"${T[$tree,phases,$th]}")"
    done
    walk_ms=$(sed -E 's/.*walk ([0-9.]+) ms.*/\1/' <<<"${T[$tree,phases,${THREAD_SETTINGS[0]}]}")
    echo "  $tree: walk $walk_ms ms against find -printf '%s %i': ${T[$tree,find]} ms"
done
exit $failed
