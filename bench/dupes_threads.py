#!/usr/bin/env python3
"""The duplicate scan's own thread choice against fixed thread counts and
jdupes, on six trees, warm and cold, with the machine as it is or loaded by a
build beside the runs; prints one table.

    bench/dupes_threads.py [options]

Every cell (a tree in a state) runs each command once a round, the order of
the commands turned from round to round so that a change of the machine's
load falls on all of them alike, and shows the median of its rounds. Warm
cells start with a round that is not counted (the tree into the cache);
cold cells take the whole cache out before every run (sync, then
"echo 3 > /proc/sys/vm/drop_caches": the files' contents, folders and
inodes, so the walk is cold too; as root only). For the program's own choice
the cell shows what it chose in its median round: the walkers' and the
readers' counts with the share of the phase's time each held, the most
common first. "load" is the machine's load average (1 minute) over the
cell's runs, least to most; the table's head says how many cores there are.

Options:
  --trees LIST     trees to time (default: profile tiny deep last16 gib3 hardlinks;
                   see bench/dupes_trees.py)
  --states LIST    warm, cold or both (default: warm cold)
  --threads LIST   fixed counts (default: 1 2 4 8 16 32)
  --runs N         rounds of a warm cell (default 5)
  --cold-runs N    rounds of a cold cell (default 5)
  --load MODE      as-is (default): the machine as it is, its load shown;
                   build: a build of the project (no compiler cache) runs
                   beside every cell, started afresh when it ends
  --load-jobs N    the build's parallel jobs (default: one per core)
  --trees-dir DIR  where the trees are made and kept (default /tmp/brenvo-dupes-trees);
                   made once, reused after
  --bench PATH     bench_dupes (default: build/bench/bench_dupes of this clone)
  --peers LIST     peer commands timed beside (default: jdupes; fdupes may be added)
  --no-check       skip the check that every setting's groups equal jdupes'
  --compare NAME=PATH
                   another bench_dupes timed beside with its own choice, as the
                   column NAME (an earlier build, to compare with in the same rounds;
                   repeatable)
  --remove TREES   remove these trees when done (e.g. gib3)
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dupes_trees  # noqa: E402

PEER_ARGS = {"jdupes": ["jdupes", "-r", "-z", "-q"], "fdupes": ["fdupes", "-r", "-q"]}


def loadavg():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


class BuildLoad:
    """A build of the project beside the runs: configured once in a folder of
    its own, then built on every core, cleaned and built again until stopped.
    No compiler cache, so that it compiles."""

    def __init__(self, work, jobs):
        self.dir = os.path.join(work, "load-build")
        self.jobs = jobs
        self.proc = None

    def start(self):
        src = os.path.dirname(HERE)
        env = dict(os.environ, CCACHE_DISABLE="1")
        subprocess.run(["cmake", "-S", src, "-B", self.dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        loop = 'while :; do ninja -C "$1" -j "$2" >/dev/null 2>&1; ninja -C "$1" -t clean >/dev/null 2>&1; done'
        self.proc = subprocess.Popen(["bash", "-c", loop, "load", self.dir, str(self.jobs)], env=env,
                                     start_new_session=True)
        # The build's first steps (code generators) use few cores.
        time.sleep(20)

    def stop(self):
        if self.proc is not None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
            self.proc = None


def run_once(cmd, cwd, cold):
    if cold:
        drop_caches()
    err = os.path.join(cwd, "run.err")
    with open(os.path.join(cwd, "run.out"), "wb") as out, open(err, "wb") as e:
        t0 = time.perf_counter_ns()
        p = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=e)
        p.wait()
        ms = (time.perf_counter_ns() - t0) / 1e6
    with open(err, encoding="utf-8", errors="replace") as e:
        text = e.read()
    if p.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (p.returncode, " ".join(cmd), text))
    return ms, text


def choices(stderr_text):
    """What bench_dupes says the scan chose: its 'walkers ...' and 'readers ...' parts."""
    walk = read = ""
    for part in stderr_text.strip().splitlines()[-1].split(" | ") if stderr_text.strip() else []:
        if part.startswith("walkers "):
            walk = part[len("walkers "):]
        elif part.startswith("readers "):
            read = part[len("readers "):]
    return walk, read


def check_groups(bench, tree_dir, settings, work):
    ref = os.path.join(work, "jdupes.out")
    with open(ref, "wb") as out:
        subprocess.run(PEER_ARGS["jdupes"] + [tree_dir], stdout=out, stderr=subprocess.DEVNULL)
    want = subprocess.run([sys.executable, os.path.join(HERE, "dupes_trees.py"), "groups", "jdupes", ref],
                          capture_output=True, text=True, check=True).stdout
    ok = True
    for th in settings:
        mine = os.path.join(work, "ours.out")
        with open(mine, "wb") as out:
            subprocess.run([bench] + (["--threads", str(th)] if th != "auto" else []) + [tree_dir], stdout=out,
                           stderr=subprocess.DEVNULL, check=True)
        got = subprocess.run([sys.executable, os.path.join(HERE, "dupes_trees.py"), "groups", "ours", mine],
                             capture_output=True, text=True, check=True).stdout
        if got != want:
            print("  %s, threads %s: groups differ from jdupes'" % (os.path.basename(tree_dir), th))
            ok = False
    if ok:
        print("  %s: groups equal jdupes' for every setting (%d groups)" %
              (os.path.basename(tree_dir), want.count("\n")), file=sys.stderr)
    return ok


def cell(bench, tree_dir, fixed, peers, runs, cold, work, compare=()):
    commands = {}
    for th in fixed:
        commands[str(th)] = [bench, "--quiet", "--threads", str(th), tree_dir]
    commands["auto"] = [bench, "--quiet", tree_dir]
    for name, path in compare:
        commands[name] = [path, "--quiet", tree_dir]
    for p in peers:
        commands[p] = PEER_ARGS[p] + [tree_dir]
    names = list(commands)
    loads = [loadavg()]
    if not cold:
        for n in names:
            run_once(commands[n], work, False)
    times = {n: [] for n in names}
    auto_runs = []
    for r in range(runs):
        for n in names[r % len(names):] + names[:r % len(names)]:
            ms, err = run_once(commands[n], work, cold)
            times[n].append(ms)
            if n == "auto":
                auto_runs.append((ms, err))
            loads.append(loadavg())
    medians = {n: statistics.median(t) for n, t in times.items()}
    auto_runs.sort(key=lambda x: x[0])
    walk, read = choices(auto_runs[len(auto_runs) // 2][1])
    return medians, walk, read, (min(loads), max(loads)), times


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--trees", default="profile tiny deep last16 gib3 hardlinks")
    ap.add_argument("--states", default="warm cold")
    ap.add_argument("--threads", default="1 2 4 8 16 32")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cold-runs", type=int, default=5)
    ap.add_argument("--load", choices=["as-is", "build"], default="as-is")
    ap.add_argument("--load-jobs", type=int, default=os.cpu_count())
    ap.add_argument("--trees-dir", default="/tmp/brenvo-dupes-trees")
    ap.add_argument("--bench", default=os.path.join(os.path.dirname(HERE), "build", "bench", "bench_dupes"))
    ap.add_argument("--peers", default="jdupes")
    ap.add_argument("--no-check", action="store_true")
    ap.add_argument("--remove", default="")
    ap.add_argument("--compare", action="append", default=[])
    ap.add_argument("--raw", help="also write every run's time to this JSON file")
    a = ap.parse_args()

    trees, states = a.trees.split(), a.states.split()
    fixed = [int(t) for t in a.threads.split()]
    peers = a.peers.split()
    compare = []
    for c in a.compare:
        name, _, path = c.partition("=")
        if not name or not os.access(path, os.X_OK):
            sys.exit("--compare takes NAME=PATH of a bench_dupes: %s" % c)
        compare.append((name, os.path.abspath(path)))
    bench = os.path.abspath(a.bench)
    if not os.access(bench, os.X_OK):
        sys.exit("bench_dupes not found at %s; build the target bench_dupes or pass --bench" % bench)
    if "cold" in states and os.geteuid() != 0:
        sys.exit("cold runs drop the system's caches, which takes root")
    for p in peers:
        if subprocess.run(["sh", "-c", "command -v " + p], stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit("%s is not installed (apt-get install %s)" % (p, p))

    dupes_trees.make(a.trees_dir, trees)
    work = tempfile.mkdtemp(prefix="brenvo-dupes-threads-")
    load = BuildLoad(work, a.load_jobs) if a.load == "build" else None
    rows, raw, ok = [], {}, True
    try:
        if not a.no_check:
            for t in trees:
                ok = check_groups(bench, os.path.join(a.trees_dir, t), fixed + ["auto"], work) and ok
        if load:
            print("starting the build beside the runs", file=sys.stderr)
            load.start()
        for t in trees:
            for st in states:
                print("timing %s, %s..." % (t, st), file=sys.stderr)
                runs = a.cold_runs if st == "cold" else a.runs
                m, walk, read, (lo, hi), times = cell(bench, os.path.join(a.trees_dir, t), fixed, peers, runs,
                                                      st == "cold", work, compare)
                rows.append((t, st, m, walk, read, lo, hi))
                raw["%s %s" % (t, st)] = times
    finally:
        if load:
            load.stop()
        subprocess.run(["rm", "-rf", work])
        if a.remove:
            dupes_trees.remove(a.trees_dir, a.remove.split())

    print()
    print("median of %d rounds warm, %d cold; ms; %d cores; %s" %
          (a.runs, a.cold_runs, os.cpu_count(),
           ("a build of %d jobs beside the runs (its load below)" % a.load_jobs) if load else "the machine as it was (its load below)"))
    names = [n for n, _ in compare]
    head = ["tree", "state", "load"] + [str(t) for t in fixed] + ["auto"] + names + peers + \
        ["auto / best fixed", "auto / jdupes", "best fixed / jdupes"] + \
        ["%s / best fixed" % n for n in names] + ["walkers chosen", "readers chosen"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    within = True
    for t, st, m, walk, read, lo, hi in rows:
        best = min(m[str(th)] for th in fixed)
        best_th = min(fixed, key=lambda th: m[str(th)])
        cells = [t, st, "%.1f to %.1f" % (lo, hi)]
        cells += [("**%.0f**" if th == best_th else "%.0f") % m[str(th)] for th in fixed]
        cells += ["%.0f" % m["auto"]] + ["%.0f" % m[n] for n in names] + ["%.0f" % m[p] for p in peers]
        r_best = m["auto"] / best
        r_j = m["auto"] / m["jdupes"] if "jdupes" in m else float("nan")
        within = within and r_best <= 1.10 and r_j <= 0.5
        cells += ["%.2f" % r_best, "%.2f" % r_j,
                  "%.2f" % (best / m["jdupes"]) if "jdupes" in m else ""]
        cells += ["%.2f" % (m[n] / best) for n in names] + [walk, read]
        print("| " + " | ".join(cells) + " |")
    print()
    print("goal (auto within 1.10 of the best fixed count and at most 0.5 of jdupes in every cell): %s" %
          ("met" if within else "NOT met"))
    if a.raw:
        with open(a.raw, "w") as f:
            json.dump(raw, f, indent=1)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
