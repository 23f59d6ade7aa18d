#!/usr/bin/env python3
"""Generates the main-window contract from main_window.tsv.

  gen_main_window.py port    TSV PAGES OUTDIR -> OUTDIR/window/main_window.{h,cpp}, backend_callbacks.h,
                                               OUTDIR/window/ports/<page>.h for every page of PAGES
  gen_main_window.py adapter TSV OUTDIR       -> OUTDIR/window/main_window_adapter.{h,cpp}

The table is the only place where a window property, model, row record or
callback is declared; everything that names them (the Qt-free port the backend
writes, the QObject adapter QML binds to) is written from it, so the two cannot
drift apart. PAGES (main_window_pages.txt) says which page each property,
model and callback belongs to; the port is written as one abstract part per
page, which the backend code of that page includes alone. Standard library
only.
"""

# The reading of the table and one module per kind of file written are in the
# package gen/ beside this file.
import os
import sys

# The build runs this from the source tree: no bytecode written into it.
sys.dont_write_bytecode = True

from gen.adapter import gen_adapter_header, gen_adapter_source
from gen.backend_callbacks import gen_backend_callbacks
from gen.port_header import gen_port_header
from gen.port_parts import gen_common_header, gen_page_header, gen_shared_rows_header
from gen.port_source import gen_port_source
from gen.table import SHARED_ROWS, TableError, load, load_pages


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if not ((len(argv) == 5 and argv[1] == "port") or (len(argv) == 4 and argv[1] == "adapter")):
        sys.stderr.write(__doc__)
        return 2
    mode, tsv, outdir = argv[1], argv[2], argv[-1]
    try:
        table = load(tsv)
        if mode == "port":
            pages = load_pages(argv[3], *table)
            files = {"main_window.h": gen_port_header(pages, *table),
                     "main_window.cpp": gen_port_source(pages, *table),
                     "backend_callbacks.h": gen_backend_callbacks(*table),
                     os.path.join("ports", "common.h"): gen_common_header(),
                     os.path.join("ports", SHARED_ROWS + ".h"): gen_shared_rows_header(table[3])}
            for page in pages:
                files[os.path.join("ports", page + ".h")] = gen_page_header(page, *table)
        else:
            files = {"main_window_adapter.h": gen_adapter_header(*table),
                     "main_window_adapter.cpp": gen_adapter_source(*table)}
    except (TableError, ValueError) as e:
        sys.stderr.write("gen_main_window: %s\n" % e)
        return 1
    for name, text in files.items():
        write_if_changed(os.path.join(outdir, "window", name), text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
