#!/usr/bin/env python3
"""Trees for the duplicate scan's benchmarks, and the groups of a result.

    dupes_trees.py make ROOT TREE...   makes each named tree under ROOT (once:
                                       a mark beside it says it is complete)
    dupes_trees.py groups ours|jdupes FILE
                                       prints the groups of bench_dupes' or
                                       jdupes' (fdupes') output as sets of
                                       file identities (device:inode), sorted,
                                       so that names of one file and the
                                       order inside a group do not matter
    dupes_trees.py remove ROOT TREE... removes the named trees and their marks

The trees (every one made from fixed seeds, so alike on every machine):
  small      10,000 files of up to 8 KiB, half of them in pairs
  large      4 pairs of 64 MiB
  firstbyte  32 x 8 MiB differing in the first byte
  first4     6,000 x 64 KiB in 60 folders differing in the first 4 bytes
  lastbyte   200 x 1 MiB differing in the last byte
  many       200,000 files of up to 8 KiB, a tenth of them copies
  profile    a user's folders with 220,000 files: project trees, documents,
             caches of one length, media, a tenth of them copies (3.8 GB)
  tiny       100,000 files of 1 to 256 bytes in 1,000 folders, a tenth of
             them copies (every length shared by hundreds of files)
  deep       4 chains of folders 250 deep, 20 files of up to 16 KiB in every
             folder, a tenth of them copies (20,000 files)
  last16     64 x 16 MiB equal but for their last byte
  gib3       3 x 1 GiB identical files
  hardlinks  20,000 files of up to 32 KiB, each with two more names (hard
             links) in other folders, and 2,000 copies
  mixed      links, a link loop, hard links, empty files and FIFOs (checked,
             not timed)
"""
import os
import random
import shutil
import sys

TREES = ["small", "large", "firstbyte", "first4", "lastbyte", "many", "profile", "tiny", "deep",
         "last16", "gib3", "hardlinks", "mixed"]

_made = set()


def put(path, data):
    d = os.path.dirname(path)
    if d not in _made:
        os.makedirs(d, exist_ok=True)
        _made.add(d)
    with open(path, "wb") as f:
        f.write(data)


_pool = None


def pool_bytes(rng, n):
    """A slice of one pool of random bytes: quick to make, and slices of one
    length taken at different places differ."""
    global _pool
    if _pool is None:
        _pool = random.Random(99).randbytes(64 << 20)
    at = rng.randrange(0, len(_pool) - n + 1)
    return _pool[at:at + n]


def big_file(path, size, seed, last=None):
    """`size` bytes from a seeded stream, written 8 MiB at a time; `last`
    replaces the final byte."""
    rng = random.Random(seed)
    chunk = 8 << 20
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(chunk, left)
            data = rng.randbytes(n)
            if last is not None and left == n:
                data = data[:-1] + bytes([last])
            f.write(data)
            left -= n


def make_small(d):
    rng = random.Random(1)
    for i in range(2500):
        data = pool_bytes(rng, rng.randint(1, 8192))
        put(os.path.join(d, "d%02d" % (i % 50), "s%02d" % (i % 7), "a%06d.dat" % i), data)
        put(os.path.join(d, "e%02d" % (i % 37), "b%06d.dat" % i), data)
    for i in range(5000):
        put(os.path.join(d, "u%02d" % (i % 60), "t%02d" % (i % 5), "u%06d.dat" % i),
            pool_bytes(rng, rng.randint(1, 8192)))


def make_large(d):
    rng = random.Random(2)
    for i in range(4):
        data = rng.randbytes(64 << 20)
        put(os.path.join(d, "x", "big%02d.bin" % i), data)
        put(os.path.join(d, "y", "copy%02d.bin" % i), data)


def make_firstbyte(d):
    body = random.Random(3).randbytes(8 << 20)
    for i in range(32):
        put(os.path.join(d, "f%03d.bin" % i), bytes([i]) + body[1:])


def make_first4(d):
    body = random.Random(6).randbytes(64 << 10)
    for i in range(6000):
        put(os.path.join(d, "g%02d" % (i % 60), "c%05d.bin" % i), i.to_bytes(4, "little") + body[4:])


def make_lastbyte(d):
    body = random.Random(5).randbytes((1 << 20) - 1)
    for i in range(200):
        put(os.path.join(d, "l%04d.bin" % i), body + bytes([i]))


def put_with_copies(rng, count, path_of, most, kept):
    """`count` files at path_of(i) of 1 to `most` bytes, every tenth a copy
    of one of the first `kept` others."""
    originals = []
    for i in range(count):
        p = path_of(i)
        if i % 10 == 9:
            put(p, rng.choice(originals))
        else:
            data = pool_bytes(rng, rng.randint(1, most))
            if len(originals) < kept:
                originals.append(data)
            put(p, data)


def make_many(d):
    put_with_copies(random.Random(7), 200000,
                    lambda i: os.path.join(d, "p%03d" % (i % 400), "q%02d" % (i % 23), "f%06d.bin" % i), 8192, 20000)


def make_profile(d):
    rng = random.Random(8)
    names = ["src", "lib", "include", "test", "docs", "assets", "build", "vendor", "modules", "core",
             "util", "ui", "net", "data", "config", "scripts", "tools", "examples"]
    exts = [".c", ".h", ".cpp", ".js", ".json", ".txt", ".md", ".py", ".xml", ".css", ".html"]
    files = []
    # 158,000 small files in project folders 3 to 7 deep, 24 a folder (1 B - 12 KiB).
    for i in range(158000):
        folder = i // 24
        parts = ["Documents", "Projects", "project%02d" % (folder // 200)]
        h = folder
        for k in range(1 + folder % 5):
            parts.append(names[(h + k * 5) % len(names)] + ("%d" % ((h // 7 + k) % 3)))
            h //= 2
        parts.append("file%06d%s" % (i, exts[i % len(exts)]))
        files.append(("/".join(parts), ("s", rng.randint(1, 12288))))
    # 37,000 documents and pictures (12 - 64 KiB).
    for i in range(37000):
        top = ["Pictures", "Documents/Reports", "Desktop", "Downloads"][i % 4]
        files.append(("%s/%04d/%02d/item%06d.%s" % (top, 2010 + i % 14, i % 12 + 1, i,
                                                    ["jpg", "png", "pdf", "docx"][i % 4]),
                      ("s", rng.randint(12289, 65536))))
    # 4,700 cache entries of one length that differ in their first bytes.
    for i in range(4700):
        files.append(("AppData/Local/Cache/entries/%02d/%06d.cache" % (i % 100, i), ("c", i)))
    # 300 media files (1 - 6 MiB).
    for i in range(300):
        files.append(("%s/album%02d/track%04d.%s" % (["Music", "Videos"][i % 2], i % 30, i,
                                                      ["mp3", "mp4"][i % 2]),
                      ("s", rng.randint(1 << 20, 6 << 20))))
    cache_body = rng.randbytes(16384)
    # A tenth copied: into a backup of the projects or saved twice in Downloads.
    copies = set(rng.sample(range(len(files)), len(files) // 10))
    for idx, (rel, (kind, v)) in enumerate(files):
        if kind == "c":
            data = v.to_bytes(4, "little") + cache_body[4:]
        else:
            data = pool_bytes(random.Random(idx * 7919 + 13), v)
        put(os.path.join(d, rel), data)
        if idx in copies:
            where = "Backup/" + rel if idx % 2 else "Downloads/copies/%06d_%s" % (idx, os.path.basename(rel))
            put(os.path.join(d, where), data)


def make_tiny(d):
    put_with_copies(random.Random(11), 100000, lambda i: os.path.join(d, "t%03d" % (i % 1000), "n%06d.txt" % i),
                    256, 10000)


def make_deep(d):
    rng = random.Random(12)
    originals = []
    for chain in range(4):
        folder = os.path.join(d, "chain%d" % chain)
        for level in range(250):
            folder = os.path.join(folder, "lvl%03d" % level)
            for k in range(20):
                p = os.path.join(folder, "f%02d.bin" % k)
                if k % 10 == 9:
                    put(p, rng.choice(originals))
                else:
                    data = pool_bytes(rng, rng.randint(1, 16384))
                    if len(originals) < 2000:
                        originals.append(data)
                    put(p, data)


def make_last16(d):
    for i in range(64):
        big_file(os.path.join(d, "e%02d.bin" % i), 16 << 20, 13, last=i)


def make_gib3(d):
    big_file(os.path.join(d, "a", "one.bin"), 1 << 30, 14)
    for name in ("b/two.bin", "c/three.bin"):
        os.makedirs(os.path.join(d, os.path.dirname(name)), exist_ok=True)
        shutil.copyfile(os.path.join(d, "a", "one.bin"), os.path.join(d, name))


def make_hardlinks(d):
    rng = random.Random(15)
    for i in range(20000):
        first = os.path.join(d, "orig%02d" % (i % 50), "h%06d.dat" % i)
        data = pool_bytes(rng, rng.randint(1, 32768))
        put(first, data)
        for k in (1, 2):
            other = os.path.join(d, "link%d" % k, "l%02d" % (i % 40), "h%06d.dat" % i)
            os.makedirs(os.path.dirname(other), exist_ok=True)
            os.link(first, other)
        if i % 10 == 0:
            put(os.path.join(d, "copies", "c%02d" % (i % 20), "h%06d.dat" % i), data)


def make_mixed(mixed):
    rng = random.Random(4)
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
    os.symlink("..", os.path.join(mixed, "sub", "loop"))
    os.mkfifo(os.path.join(mixed, "pipe"))
    os.mkfifo(os.path.join(mixed, "sub", "pipe2"))


def mark(root, name):
    return os.path.join(root, "." + name + ".complete")


def make(root, names):
    os.makedirs(root, exist_ok=True)
    for name in names:
        if name not in TREES:
            sys.exit("unknown tree: %s (known: %s)" % (name, " ".join(TREES)))
        if os.path.exists(mark(root, name)):
            continue
        d = os.path.join(root, name)
        if os.path.exists(d):  # a tree left half made
            shutil.rmtree(d)
        print("making %s under %s" % (name, root), file=sys.stderr)
        globals()["make_" + name](d)
        open(mark(root, name), "w").close()
    # Trees just written are still being flushed to disk; timing during the
    # flush would slow whichever tool runs first.
    os.sync()


def remove(root, names):
    for name in names:
        shutil.rmtree(os.path.join(root, name), ignore_errors=True)
        if os.path.exists(mark(root, name)):
            os.remove(mark(root, name))


def groups(mode, path):
    found, cur, last = [], [], None
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        line = line.rstrip("\n")
        if mode == "ours":
            if not line:
                continue
            g, _, _, p = line.split("\t", 3)
            if g != last and cur:
                found.append(cur)
                cur = []
            last = g
            cur.append(p)
        elif line:
            cur.append(line)
        elif cur:
            found.append(cur)
            cur = []
    if cur:
        found.append(cur)
    ids = sorted(sorted({"%d:%d" % (s.st_dev, s.st_ino) for s in map(os.lstat, g)}) for g in found)
    for g in ids:
        print(" ".join(g))


def main(argv):
    if len(argv) >= 3 and argv[1] == "make":
        make(argv[2], argv[3:])
    elif len(argv) >= 3 and argv[1] == "remove":
        remove(argv[2], argv[3:])
    elif len(argv) == 4 and argv[1] == "groups" and argv[2] in ("ours", "jdupes"):
        groups(argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
