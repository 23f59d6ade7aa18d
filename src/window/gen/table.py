"""Reads main_window.tsv and main_window_pages.txt and checks them.

What the rest of the generator writes comes from the lists load() returns
and the pages load_pages() gives each item; a table the port could not be
written from stops here, with the file and line of the fault.
"""

import re

CPP_TYPES = {
    "bool": "bool",
    "int": "int",
    "float": "float",
    "string": "std::string",
    "image": "Image",
}
VALUE_KINDS = {"bool": "Bool", "int": "Int", "float": "Float", "string": "String"}
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
HANDLER_NAME = re.compile(r"handler function is `([A-Za-z_][A-Za-z0-9_]*)`")


class TableError(Exception):
    pass


def load(path):
    props, models, callbacks, records = [], [], [], []
    record_by_name = {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    header = lines[0].split("\t")
    if header[:4] != ["kind", "name", "type", "initial"]:
        raise TableError("unexpected header: %r" % header[:4])
    for lineno, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        cols = line.split("\t")
        while len(cols) < 6:
            cols.append("")
        kind, name, typ, initial = cols[0], cols[1], cols[2], cols[3]
        where = "%s:%d" % (path, lineno)
        if kind == "property":
            if typ not in VALUE_KINDS:
                raise TableError("%s: property %s has unknown type %s" % (where, name, typ))
            # QML may write a property only where the table names the UI as a
            # writer ("UI: the settings dialog"); the rest are the backend's or
            # the window logic's, and QML reads them.
            writers = cols[4]
            props.append({"name": name, "type": typ, "initial": initial, "ui_writable": "UI:" in writers,
                          "where": where, "kind": kind})
        elif kind == "model":
            m = re.match(r"^model<(\w+)>$", typ)
            if not m:
                raise TableError("%s: model %s has type %s" % (where, name, typ))
            models.append({"name": name, "record": m.group(1), "where": where, "kind": kind})
        elif kind == "callback":
            m = re.match(r"^\((.*)\)$", typ)
            if not m:
                raise TableError("%s: callback %s has arguments %s" % (where, name, typ))
            args = []
            for part in [p.strip() for p in m.group(1).split(",") if p.strip()]:
                bits = part.split()
                if len(bits) != 2 or bits[0] not in VALUE_KINDS or not IDENT.match(bits[1]):
                    raise TableError("%s: callback %s argument %r" % (where, name, part))
                args.append({"type": bits[0], "name": bits[1]})
            # Who handles it: "handler: window" (the window's own timers and
            # scroll views) or "handler: backend", the backend's function
            # on_<name> unless a column names another ("handler function is
            # `set_autostart`").
            if "handler: window" in cols[4]:
                handler = None
            elif "handler: backend" in cols[4]:
                named = [m.group(1) for c in cols[4:] for m in [HANDLER_NAME.search(c)] if m]
                handler = named[0] if named else "on_" + name
            else:
                raise TableError("%s: callback %s names no handler" % (where, name))
            callbacks.append({"name": name, "args": args, "signature": typ, "handler": handler,
                              "where": where, "kind": kind})
        elif kind == "record":
            rec = {"name": name, "fields": [], "where": where}
            records.append(rec)
            record_by_name[name] = rec
        elif kind == "row":
            rec_name, _, field = name.partition(".")
            if rec_name not in record_by_name:
                raise TableError("%s: field %s before its record" % (where, name))
            if typ not in CPP_TYPES:
                raise TableError("%s: field %s has unknown type %s" % (where, name, typ))
            record_by_name[rec_name]["fields"].append({"name": field, "type": typ})
        elif kind == "derived":
            # Computed by the window's own layout from its size; not part of the port.
            continue
        else:
            raise TableError("%s: unknown kind %s" % (where, kind))
        if not IDENT.match(name.replace(".", "_")):
            raise TableError("%s: bad name %s" % (where, name))
    for m in models:
        if m["record"] != "string" and m["record"] not in record_by_name:
            raise TableError("model %s uses unknown record %s" % (m["name"], m["record"]))
    seen = {}
    for item in props + models + callbacks:
        if item["name"] in seen:
            raise TableError("name %s used twice" % item["name"])
        seen[item["name"]] = True
    return props, models, callbacks, records


PAGE_NAME = re.compile(r"^[a-z][a-z0-9_]*$")
# The page of the records shown on more than one page (window/ports/shared_rows.h).
SHARED_ROWS = "shared_rows"


def load_pages(path, props, models, callbacks, records):
    """Reads the page grouping and gives each item and record its page.

    Returns the page names in file order. Every property, model and callback
    of the table is listed under exactly one page; a record goes with the
    page of the models that show it."""
    pages = []
    page_of = {}
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for lineno, line in enumerate(lines, start=1):
        where = "%s:%d" % (path, lineno)
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        if text.startswith("["):
            if not text.endswith("]") or not PAGE_NAME.match(text[1:-1]):
                raise TableError("%s: bad page heading %r (a lower-case name in brackets)" % (where, text))
            current = text[1:-1]
            if current in pages:
                raise TableError("%s: page %s named twice" % (where, current))
            pages.append(current)
            continue
        if current is None:
            raise TableError("%s: names before the first [page]" % where)
        for name in text.split():
            if name in page_of:
                raise TableError("%s: %s is listed twice (also under [%s])" % (where, name, page_of[name][0]))
            page_of[name] = (current, where)
    known = {}
    for item in props + models + callbacks:
        known[item["name"]] = item
        if item["name"] not in page_of:
            raise TableError("%s: %s %s belongs to no page: list it under one [page] of %s"
                             % (item["where"], item["kind"], item["name"], path))
        item["page"] = page_of[item["name"]][0]
    for name, (page, where) in page_of.items():
        if name not in known:
            raise TableError("%s: %s is no property, model or callback of the table" % (where, name))
    # A record shown on several pages goes to window/ports/shared_rows.h,
    # which only those pages include.
    for r in records:
        shown_on = sorted({m["page"] for m in models if m["record"] == r["name"]})
        r["page"] = shown_on[0] if len(shown_on) == 1 else SHARED_ROWS
        r["shown_on"] = shown_on
    return pages


def on_page(items, page):
    return [i for i in items if i["page"] == page]
