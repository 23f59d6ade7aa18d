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

import os
import re
import sys

CPP_TYPES = {
    "bool": "bool",
    "int": "int",
    "float": "float",
    "string": "std::string",
    "image": "Image",
}
VALUE_KINDS = {"bool": "Bool", "int": "Int", "float": "Float", "string": "String"}
QT_TYPES = {"bool": "bool", "int": "int", "float": "float", "string": "QString"}
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
HANDLER_NAME = re.compile(r"handler function is `([A-Za-z_][A-Za-z0-9_]*)`")


class TableError(Exception):
    pass


def cxx_string(s):
    out = []
    for ch in s:
        if ch in ('"', "\\"):
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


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


SHARED_ROWS = "shared_rows"


def gen_shared_rows_header(records):
    o = [BANNER, "#pragma once\n"]
    o.append("""// The row records that more than one page shows; the parts of those pages
// include this header.
#include <string>

#include "window/ports/common.h"

namespace brenvo::ui {

""")
    gen_records(o, on_page(records, SHARED_ROWS))
    o.append("}  // namespace brenvo::ui\n")
    return "".join(o)


def port_class(page):
    return "".join(part.capitalize() for part in page.split("_")) + "Port"


def initial_expr(p):
    t, v = p["type"], p["initial"]
    if t == "string":
        if len(v) < 2 or v[0] != '"' or v[-1] != '"':
            raise TableError("string property %s has initial %r" % (p["name"], v))
        return cxx_string(v[1:-1])
    if t == "bool":
        if v not in ("true", "false"):
            raise TableError("bool property %s has initial %r" % (p["name"], v))
        return v
    if t == "int":
        int(v)
        return v
    if t == "float":
        float(v)
        return (v if "." in v else v + ".0") + "f"
    raise TableError(t)


def model_cpp_type(m):
    return "std::string" if m["record"] == "string" else "rows::" + m["record"]


def cb_params(cb, qt=False):
    out = []
    for a in cb["args"]:
        if a["type"] == "string":
            out.append(("const QString& " if qt else "const std::string& ") + a["name"])
        else:
            out.append(CPP_TYPES[a["type"]] + " " + a["name"])
    return ", ".join(out)


def cb_fn_type(cb):
    types = ["const std::string&" if a["type"] == "string" else CPP_TYPES[a["type"]] for a in cb["args"]]
    return "std::function<void(%s)>" % ", ".join(types)


def param_type(t):
    return "std::string" if t == "string" else CPP_TYPES[t]


def getter_ret(t):
    return "const std::string&" if t == "string" else CPP_TYPES[t]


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


BANNER = "// Generated by src/window/gen_main_window.py from src/window/main_window.tsv. Do not edit.\n"


IMAGE = """// A decoded bitmap, 8-bit RGBA, rows top to bottom without padding.
// Pixels as R, G, B, A bytes, row after row, with the colour premultiplied by
// alpha (as program pictures are drawn).
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    bool empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
    bool operator==(const Image&) const = default;
};
"""


def gen_common_header():
    return "".join([BANNER, "#pragma once\n", """// What every part of the main-window port shares: the bitmap of row records
// and the whole window's name, which each part converts from.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace brenvo::ui {

""", IMAGE, """
class MainWindow;
// A new whole window, for code that holds one and reads it a part at a time
// (a benchmark, a test), so that it need not include window/main_window.h.
std::shared_ptr<MainWindow> make_main_window();

// A change of some rows of a model in place: called with each row's index and
// the row. A model's observers that follow edits get the same change, so a copy
// of the rows (the Qt adapter's) changes alike without reading every row.
template <class Row>
using RowChange = std::function<void(std::size_t, Row&)>;
// What an edit observer is told: rows first .. first + count - 1 changed by
// `change`, which points at the model's RowChange<Row>.
struct RowEdit {
    std::size_t first = 0;
    std::size_t count = 0;
    const void* change = nullptr;
};
// What a replacement observer is told: the model's rows before the change
// (`before` points at its std::vector<Row>, alive while the observer runs);
// with `gone`, the rows now are those rows without the ones at these indexes
// (ascending), each row that stayed possibly changed (a field that follows
// the row's index).
struct RowReplace {
    const void* before = nullptr;
    const std::vector<std::size_t>* gone = nullptr;
};

}  // namespace brenvo::ui
"""])


def gen_records(o, records):
    o.append("namespace rows {\n")
    for r in records:
        o.append("\nstruct %s {\n" % r["name"])
        for f in r["fields"]:
            init = {"bool": " = false", "int": " = 0", "float": " = 0.0f"}.get(f["type"], "")
            o.append("    %s %s%s;\n" % (CPP_TYPES[f["type"]], f["name"], init))
        o.append("    bool operator==(const %s&) const = default;\n};\n" % r["name"])
    o.append("\n}  // namespace rows\n\n")


def member_decls(o, props, models, callbacks, tail):
    """The port's typed members; tail is " = 0" for a part, " override" for the whole window."""
    if props:
        o.append("    // Properties.\n")
    for p in props:
        o.append("    %svoid set_%s(%s v)%s;\n" % ("virtual " if tail == " = 0" else "", p["name"],
                                                  param_type(p["type"]), tail))
        if tail == " = 0":
            o.append("    virtual %s get_%s() const = 0;\n" % (getter_ret(p["type"]), p["name"]))
        else:
            o.append("    %s get_%s() const override { return %s_; }\n"
                     % (getter_ret(p["type"]), p["name"], p["name"]))
    if models:
        o.append("\n    // Models: a set replaces the whole list; an edit changes `count` rows from\n"
                 "    // `first` in place (rows past the end are left out); a remove replaces the\n"
                 "    // list by `rows`, the rows it had without those at `gone` (ascending\n"
                 "    // indexes), so that what shows the list can take the change as a removal;\n"
                 "    // indexes that do not fit the list make it a set.\n")
    for m in models:
        t = model_cpp_type(m)
        virt = "virtual " if tail == " = 0" else ""
        o.append("    %svoid set_%s(std::vector<%s> rows)%s;\n" % (virt, m["name"], t, tail))
        o.append("    %svoid edit_%s(std::size_t first, std::size_t count, const RowChange<%s>& change)%s;\n"
                 % (virt, m["name"], t, tail))
        o.append("    %svoid remove_%s(const std::vector<std::size_t>& gone, std::vector<%s> rows)%s;\n"
                 % (virt, m["name"], t, tail))
        if tail == " = 0":
            o.append("    virtual const std::vector<%s>& get_%s() const = 0;\n" % (t, m["name"]))
        else:
            o.append("    const std::vector<%s>& get_%s() const override { return %s_; }\n"
                     % (t, m["name"], m["name"]))
    if callbacks:
        o.append("\n    // Callbacks: on_ installs (or replaces) the handler, fire_ calls it; no handler, no effect.\n")
    for cb in callbacks:
        virt = "virtual " if tail == " = 0" else ""
        o.append("    %svoid on_%s(%s handler)%s;\n" % (virt, cb["name"], cb_fn_type(cb), tail))
        o.append("    %svoid fire_%s(%s)%s;\n" % (virt, cb["name"], cb_params(cb), tail))
        if tail == " = 0":
            o.append("    virtual bool has_%s_handler() const = 0;\n" % cb["name"])
        else:
            o.append("    bool has_%s_handler() const override { return static_cast<bool>(%s_handler_); }\n"
                     % (cb["name"], cb["name"]))


def on_page(items, page):
    return [i for i in items if i["page"] == page]


def gen_page_header(page, props, models, callbacks, records):
    shared = any(page in r["shown_on"] and r["page"] == SHARED_ROWS for r in records)
    props, models, callbacks, records = (on_page(props, page), on_page(models, page),
                                         on_page(callbacks, page), on_page(records, page))
    cls = port_class(page)
    o = [BANNER, "#pragma once\n"]
    o.append("""// The %s page's part of the main-window port: its properties, models and
// callbacks, as window/main_window.h describes them. Code of this page
// includes this part alone, so that a row of another page does not compile it.
#include <functional>
#include <string>
#include <vector>

#include "window/ports/common.h"
%s
namespace brenvo::ui {

""" % (page.replace("_", " "), '#include "window/ports/shared_rows.h"\n' if shared else ""))
    if records:
        gen_records(o, records)
    o.append("class %s {\npublic:\n" % cls)
    member_decls(o, props, models, callbacks, " = 0")
    o.append("""
protected:
    %s() = default;
    %s(const %s&) = default;
    %s& operator=(const %s&) = default;
    ~%s() = default;
};

// The part of a whole window.
%s& %s_port(MainWindow& window);
const %s& %s_port(const MainWindow& window);

}  // namespace brenvo::ui
""" % (cls, cls, cls, cls, cls, cls, cls, page, cls, page))
    return "".join(o)


def gen_port_header(pages, props, models, callbacks, records):
    o = [BANNER, "#pragma once\n"]
    o.append("""#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

""")
    for page in pages:
        o.append('#include "window/ports/%s.h"\n' % page)
    o.append("""
namespace brenvo::ui {

""")

    def enum(name, items):
        o.append("enum class %s : int {\n" % name)
        for it in items:
            o.append("    %s,\n" % it["name"])
        o.append("};\n")

    enum("PropertyId", props)
    enum("ModelId", models)
    enum("CallbackId", callbacks)
    o.append("""
inline constexpr std::size_t kPropertyCount = %d;
inline constexpr std::size_t kModelCount = %d;
inline constexpr std::size_t kCallbackCount = %d;
inline constexpr std::size_t kRecordCount = %d;

enum class ValueType { Bool, Int, Float, String, Image };
enum class ItemKind { Property, Model, Callback };

struct PropertyInfo {
    PropertyId id;
    std::string_view name;
    ValueType type;
    std::string_view type_name;  // as the table writes it: bool, int, float, string
    bool ui_writable;            // the UI writes it (its `written_by` names the UI)
};
struct ModelInfo {
    ModelId id;
    std::string_view name;
    std::string_view record;  // record name, or "string" for a list of strings
};
struct CallbackInfo {
    CallbackId id;
    std::string_view name;
    std::string_view signature;  // as the table writes it, e.g. "(int row, bool checked)"
    int arity;
};
struct FieldInfo {
    std::string_view name;
    ValueType type;
};
struct RecordInfo {
    std::string_view name;
    const FieldInfo* fields;
    std::size_t field_count;
};

const std::array<PropertyInfo, kPropertyCount>& property_table();
const std::array<ModelInfo, kModelCount>& model_table();
const std::array<CallbackInfo, kCallbackCount>& callback_table();
const std::array<RecordInfo, kRecordCount>& record_table();
inline const PropertyInfo& info(PropertyId id) { return property_table()[static_cast<std::size_t>(id)]; }
inline const ModelInfo& info(ModelId id) { return model_table()[static_cast<std::size_t>(id)]; }
inline const CallbackInfo& info(CallbackId id) { return callback_table()[static_cast<std::size_t>(id)]; }
// Looks a name up; false when the table has no such item.
bool find_property(std::string_view name, PropertyId& out);
bool find_model(std::string_view name, ModelId& out);
bool find_callback(std::string_view name, CallbackId& out);

// A property value for generic access (adapter, tests); the alternative
// matches the property's ValueType.
using PropertyValue = std::variant<bool, int, float, std::string>;


// The main window as the backend sees it: typed properties, whole-list models
// and callbacks. UI thread only. A set that changes a value notifies the
// observers before it returns; an equal set notifies nothing. It is made of
// one part per page (window/ports/<page>.h): code of one page takes that part
// (<page>_port(window)) and includes its header alone.
class MainWindow final %s {
public:
    using ObserverId = std::uint64_t;

    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

""" % (len(props), len(models), len(callbacks), len(records),
       ": " + ", ".join("public " + port_class(page) for page in pages)))
    for page in pages:
        o.append("    // ---- %s\n" % port_class(page))
        member_decls(o, on_page(props, page), on_page(models, page), on_page(callbacks, page), " override")
        o.append("\n")
    o.append("""    // Generic access.
    PropertyValue get_property(PropertyId id) const;
    // Writes through the typed setter; false (and no write) when the value's
    // type is not the property's.
    bool set_property(PropertyId id, const PropertyValue& value);
    std::size_t model_size(ModelId id) const;
    bool has_handler(CallbackId id) const;

    // Observers run synchronously after a change, in the order they were added.
    // An observer may write the window; one added during a notification first
    // sees the next one. A model observer without `edited` is told of an edit
    // as of any other change of the model, one without `replaced` likewise of
    // a set or a remove.
    ObserverId add_property_observer(std::function<void(PropertyId)> observer);
    ObserverId add_model_observer(std::function<void(ModelId)> observer,
                                  std::function<void(ModelId, const RowEdit&)> edited = {},
                                  std::function<void(ModelId, const RowReplace&)> replaced = {});
    void remove_observer(ObserverId id);

private:
    void notify(PropertyId id);
    void notify(ModelId id, const RowEdit& edit);
    void notify(ModelId id, const RowReplace& replace);
    template <class Row>
    void replace_rows(std::vector<Row>& rows, std::vector<Row> next, ModelId id,
                      const std::vector<std::size_t>* gone) {
        // The rows before stay alive while the observers are told.
        std::vector<Row> before = std::exchange(rows, std::move(next));
        notify(id, RowReplace{&before, gone});
    }
    void compact_observers();

    struct PropertyObserver {
        ObserverId id;
        std::function<void(PropertyId)> fn;
    };
    struct ModelObserver {
        ObserverId id;
        std::function<void(ModelId)> fn;
        std::function<void(ModelId, const RowEdit&)> edited;
        std::function<void(ModelId, const RowReplace&)> replaced;
    };
    // Tells each model observer of a change: through its `told` member where it
    // has one, else as a plain change of the model.
    template <class Change>
    void notify_models(ModelId id, std::function<void(ModelId, const Change&)> ModelObserver::*told,
                       const Change& change);
    std::vector<PropertyObserver> property_observers_;
    std::vector<ModelObserver> model_observers_;
    ObserverId next_observer_id_ = 1;
    int notify_depth_ = 0;
    bool observers_dirty_ = false;

""")
    for p in props:
        o.append("    %s %s_ = %s;\n" % (param_type(p["type"]), p["name"], initial_expr(p)))
    for m in models:
        o.append("    std::vector<%s> %s_;\n" % (model_cpp_type(m), m["name"]))
    for cb in callbacks:
        o.append("    %s %s_handler_;\n" % (cb_fn_type(cb), cb["name"]))
    o.append("};\n\n}  // namespace brenvo::ui\n")
    return "".join(o)


def gen_port_source(pages, props, models, callbacks, records):
    o = [BANNER, '#include "window/main_window.h"\n\n#include <algorithm>\n#include <utility>\n\nnamespace brenvo::ui {\n\n']
    for page in pages:
        cls = port_class(page)
        o.append("%s& %s_port(MainWindow& window) { return window; }\n" % (cls, page))
        o.append("const %s& %s_port(const MainWindow& window) { return window; }\n\n" % (cls, page))
    o.append("std::shared_ptr<MainWindow> make_main_window() { return std::make_shared<MainWindow>(); }\n\n")
    o.append("namespace {\n")
    for r in records:
        o.append("const FieldInfo k%sFields[] = {\n" % r["name"])
        for f in r["fields"]:
            kind = "Image" if f["type"] == "image" else VALUE_KINDS[f["type"]]
            o.append('    {"%s", ValueType::%s},\n' % (f["name"], kind))
        o.append("};\n")
    o.append("}  // namespace\n\n")
    o.append("const std::array<PropertyInfo, kPropertyCount>& property_table() {\n"
             "    static const std::array<PropertyInfo, kPropertyCount> table{{\n")
    for p in props:
        o.append('        {PropertyId::%s, "%s", ValueType::%s, "%s", %s},\n'
                 % (p["name"], p["name"], VALUE_KINDS[p["type"]], p["type"],
                    "true" if p["ui_writable"] else "false"))
    o.append("    }};\n    return table;\n}\n\n")
    o.append("const std::array<ModelInfo, kModelCount>& model_table() {\n"
             "    static const std::array<ModelInfo, kModelCount> table{{\n")
    for m in models:
        o.append('        {ModelId::%s, "%s", "%s"},\n' % (m["name"], m["name"], m["record"]))
    o.append("    }};\n    return table;\n}\n\n")
    o.append("const std::array<CallbackInfo, kCallbackCount>& callback_table() {\n"
             "    static const std::array<CallbackInfo, kCallbackCount> table{{\n")
    for cb in callbacks:
        o.append('        {CallbackId::%s, "%s", %s, %d},\n'
                 % (cb["name"], cb["name"], cxx_string(cb["signature"]), len(cb["args"])))
    o.append("    }};\n    return table;\n}\n\n")
    o.append("const std::array<RecordInfo, kRecordCount>& record_table() {\n"
             "    static const std::array<RecordInfo, kRecordCount> table{{\n")
    for r in records:
        o.append('        {"%s", k%sFields, %d},\n' % (r["name"], r["name"], len(r["fields"])))
    o.append("    }};\n    return table;\n}\n\n")
    for what, table in (("property", "property_table"), ("model", "model_table"),
                        ("callback", "callback_table")):
        typ = {"property": "PropertyId", "model": "ModelId", "callback": "CallbackId"}[what]
        o.append("bool find_%s(std::string_view name, %s& out) {\n"
                 "    for (const auto& item : %s()) {\n"
                 "        if (item.name == name) {\n"
                 "            out = item.id;\n"
                 "            return true;\n"
                 "        }\n"
                 "    }\n"
                 "    return false;\n"
                 "}\n\n" % (what, typ, table))
    o.append("""MainWindow::MainWindow() = default;
MainWindow::~MainWindow() = default;

namespace {
// Whether `gone` names rows of a list of `before` rows that leave `after`:
// ascending, distinct, inside the list, and as many as the lists differ by.
bool removes_rows(const std::vector<std::size_t>& gone, std::size_t before, std::size_t after) {
    if (gone.empty() || after > before || before - after != gone.size()) return false;
    for (std::size_t i = 0; i < gone.size(); ++i)
        if (gone[i] >= before || (i > 0 && gone[i] <= gone[i - 1])) return false;
    return true;
}
}  // namespace

""")
    for p in props:
        n = p["name"]
        o.append("void MainWindow::set_%s(%s v) {\n" % (n, param_type(p["type"])))
        o.append("    if (%s_ == v) return;\n" % n)
        if p["type"] == "string":
            o.append("    %s_ = std::move(v);\n" % n)
        else:
            o.append("    %s_ = v;\n" % n)
        o.append("    notify(PropertyId::%s);\n}\n\n" % n)
    for m in models:
        n = m["name"]
        o.append("void MainWindow::set_%s(std::vector<%s> rows) {\n" % (n, model_cpp_type(m)))
        o.append("    if (%s_ == rows) return;\n" % n)
        o.append("    replace_rows(%s_, std::move(rows), ModelId::%s, nullptr);\n}\n\n" % (n, n))
        o.append("void MainWindow::remove_%s(const std::vector<std::size_t>& gone, std::vector<%s> rows) {\n"
                 % (n, model_cpp_type(m)))
        o.append("    if (!removes_rows(gone, %s_.size(), rows.size())) {\n" % n)
        o.append("        set_%s(std::move(rows));\n        return;\n    }\n" % n)
        o.append("    replace_rows(%s_, std::move(rows), ModelId::%s, &gone);\n}\n\n" % (n, n))
        o.append("void MainWindow::edit_%s(std::size_t first, std::size_t count, const RowChange<%s>& change) {\n"
                 % (n, model_cpp_type(m)))
        o.append("    if (first >= %s_.size() || count == 0) return;\n" % n)
        o.append("    count = std::min(count, %s_.size() - first);\n" % n)
        o.append("    for (std::size_t i = first; i < first + count; ++i) change(i, %s_[i]);\n" % n)
        o.append("    notify(ModelId::%s, RowEdit{first, count, &change});\n}\n\n" % n)
    for cb in callbacks:
        n = cb["name"]
        o.append("void MainWindow::on_%s(%s handler) { %s_handler_ = std::move(handler); }\n\n"
                 % (n, cb_fn_type(cb), n))
        o.append("void MainWindow::fire_%s(%s) {\n" % (n, cb_params(cb)))
        o.append("    if (!%s_handler_) return;\n" % n)
        o.append("    // A copy: the handler may install another one while it runs.\n")
        o.append("    auto handler = %s_handler_;\n" % n)
        o.append("    handler(%s);\n}\n\n" % ", ".join(a["name"] for a in cb["args"]))
    o.append("PropertyValue MainWindow::get_property(PropertyId id) const {\n    switch (id) {\n")
    for p in props:
        o.append("        case PropertyId::%s:\n            return PropertyValue{%s_};\n" % (p["name"], p["name"]))
    o.append("    }\n    return PropertyValue{};\n}\n\n")
    o.append("bool MainWindow::set_property(PropertyId id, const PropertyValue& value) {\n    switch (id) {\n")
    for p in props:
        t = param_type(p["type"])
        o.append("        case PropertyId::%s:\n" % p["name"])
        o.append("            if (const auto* v = std::get_if<%s>(&value)) {\n" % t)
        o.append("                set_%s(*v);\n                return true;\n            }\n" % p["name"])
        o.append("            return false;\n")
    o.append("    }\n    return false;\n}\n\n")
    o.append("std::size_t MainWindow::model_size(ModelId id) const {\n    switch (id) {\n")
    for m in models:
        o.append("        case ModelId::%s:\n            return %s_.size();\n" % (m["name"], m["name"]))
    o.append("    }\n    return 0;\n}\n\n")
    o.append("bool MainWindow::has_handler(CallbackId id) const {\n    switch (id) {\n")
    for cb in callbacks:
        o.append("        case CallbackId::%s:\n            return static_cast<bool>(%s_handler_);\n"
                 % (cb["name"], cb["name"]))
    o.append("    }\n    return false;\n}\n\n")
    o.append("""MainWindow::ObserverId MainWindow::add_property_observer(std::function<void(PropertyId)> observer) {
    const ObserverId id = next_observer_id_++;
    property_observers_.push_back({id, std::move(observer)});
    return id;
}

MainWindow::ObserverId MainWindow::add_model_observer(std::function<void(ModelId)> observer,
                                                     std::function<void(ModelId, const RowEdit&)> edited,
                                                     std::function<void(ModelId, const RowReplace&)> replaced) {
    const ObserverId id = next_observer_id_++;
    model_observers_.push_back({id, std::move(observer), std::move(edited), std::move(replaced)});
    return id;
}

void MainWindow::remove_observer(ObserverId id) {
    // Cleared in place while a notification runs, so indices stay valid.
    for (auto& o : property_observers_) {
        if (o.id == id) o.fn = nullptr;
    }
    for (auto& o : model_observers_) {
        if (o.id == id) {
            o.fn = nullptr;
            o.edited = nullptr;
            o.replaced = nullptr;
        }
    }
    observers_dirty_ = true;
    compact_observers();
}

void MainWindow::compact_observers() {
    if (notify_depth_ > 0 || !observers_dirty_) return;
    std::erase_if(property_observers_, [](const PropertyObserver& o) { return !o.fn; });
    std::erase_if(model_observers_, [](const ModelObserver& o) { return !o.fn; });
    observers_dirty_ = false;
}

void MainWindow::notify(PropertyId id) {
    ++notify_depth_;
    const std::size_t n = property_observers_.size();
    for (std::size_t i = 0; i < n && i < property_observers_.size(); ++i) {
        if (property_observers_[i].fn) {
            auto fn = property_observers_[i].fn;
            fn(id);
        }
    }
    --notify_depth_;
    compact_observers();
}

template <class Change>
void MainWindow::notify_models(ModelId id, std::function<void(ModelId, const Change&)> ModelObserver::*told,
                               const Change& change) {
    ++notify_depth_;
    const std::size_t n = model_observers_.size();
    for (std::size_t i = 0; i < n && i < model_observers_.size(); ++i) {
        if (model_observers_[i].*told) {
            auto fn = model_observers_[i].*told;
            fn(id, change);
        } else if (model_observers_[i].fn) {
            auto fn = model_observers_[i].fn;
            fn(id);
        }
    }
    --notify_depth_;
    compact_observers();
}

void MainWindow::notify(ModelId id, const RowEdit& edit) { notify_models(id, &ModelObserver::edited, edit); }

void MainWindow::notify(ModelId id, const RowReplace& replace) {
    notify_models(id, &ModelObserver::replaced, replace);
}

}  // namespace brenvo::ui
""")
    return "".join(o)


def gen_backend_callbacks(props, models, callbacks, records):
    """The list the backend wires its handlers from, one X(...) per callback."""
    o = [BANNER, "#pragma once\n"]
    o.append("""// X(callback, handler, signature) for every callback the backend handles:
// the port's callback, the backend's function that handles it and the
// callback's parameters as a function type. The handler's first parameter
// is what its closure keeps (see frame/callbacks.cpp).
#define BRENVO_BACKEND_CALLBACKS(X)""")
    backend = [cb for cb in callbacks if cb["handler"]]
    for cb in backend:
        types = ["const std::string&" if a["type"] == "string" else CPP_TYPES[a["type"]] for a in cb["args"]]
        o.append(" \\\n    X(%s, %s, void(%s))" % (cb["name"], cb["handler"], ", ".join(types)))
    o.append("\n\n#include <array>\n#include <cstddef>\n#include <string_view>\n\nnamespace brenvo::ui {\n\n")
    own = [cb["name"] for cb in callbacks if not cb["handler"]]
    o.append("// The callbacks the window handles itself (timer ticks, scroll notifications).\n")
    o.append("inline constexpr std::array<std::string_view, %d> kWindowHandledCallbacks = {\n" % len(own))
    for n in own:
        o.append('    "%s",\n' % n)
    o.append("};\ninline constexpr std::size_t kBackendCallbackCount = %d;\n\n}  // namespace brenvo::ui\n"
             % len(backend))
    return "".join(o)


def qt_getter_expr(p):
    if p["type"] == "string":
        return "QString::fromStdString(port_->get_%s())" % p["name"]
    return "port_->get_%s()" % p["name"]


def qt_field_expr(f, var):
    t = f["type"]
    if t == "string":
        return "QVariant(QString::fromStdString(%s.%s))" % (var, f["name"])
    if t == "image":
        return "QVariant(to_qimage(%s.%s))" % (var, f["name"])
    return "QVariant(%s.%s)" % (var, f["name"])


def gen_adapter_header(props, models, callbacks, records):
    o = [BANNER, "#pragma once\n"]
    o.append("""#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

#include "window/main_window.h"

class QQmlEngine;
class QJSEngine;

namespace brenvo::ui {

QImage to_qimage(const Image& image);

// A stable list model over one port model. It holds no rows of its own: it
// shows the port's, and while the port tells it of a replacement, a view of
// the rows before and after that moves from one to the other step by step,
// as the model's signals say. A replacement is applied as a diff where both
// lists are short (the common part keeps its rows, changed rows report
// dataChanged, one signal per run of changed rows, and the tail is inserted or
// removed), so delegates, hover states and scroll positions survive; a long
// list is reset instead, where comparing every row would keep the window's
// thread longer than the diff could keep. A removal of some rows (the port's
// remove_) removes them, one signal per run, and reports the rows that stayed
// as changed, so they keep their delegates and the view its place.
class PortListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }
    // The row's roles as a map (for code that is not a delegate).
    Q_INVOKABLE QVariantMap get(int row) const;
    // Lists longer than this are reset rather than compared row by row.
    static constexpr std::size_t kDiffRows = 10000;
signals:
    void countChanged();
};

// One model of the adapter: T is the port's row type, `source` the port's rows.
template <class T>
class PortRowModel : public PortListModel {
public:
    PortRowModel(const std::vector<T>& source, QObject* parent)
        : PortListModel(parent), source_(source), count_(source.size()) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(count_);
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<T>& rows() const { return source_; }

    // The port changed rows first .. first + count - 1 in place.
    void edited(std::size_t first, std::size_t count) {
        if (first >= count_ || count == 0) return;
        count = std::min(count, count_ - first);
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(first + count - 1)));
    }

    // The port's rows replaced `before` (see RowReplace).
    void replaced(const std::vector<T>& before, const std::vector<std::size_t>* gone) {
        const std::size_t was = count_;
        show(nullptr, 0, &before, 0, before.size());
        if (gone)
            remove_rows(before, *gone);
        else if (before.size() > kDiffRows || source_.size() > kDiffRows)
            reset();
        else
            diff(before);
        show(nullptr, 0, &source_, 0, source_.size());
        if (count_ != was) emit countChanged();
    }

private:
    // Rows below `split` come from `front`, the others from `back` shifted by `shift`.
    void show(const std::vector<T>* front, std::size_t split, const std::vector<T>* back, std::size_t shift,
              std::size_t count) {
        front_ = front;
        split_ = split;
        back_ = back;
        shift_ = shift;
        count_ = count;
    }
    const T& row(std::size_t i) const { return front_ && i < split_ ? (*front_)[i] : (*back_)[i - shift_]; }

    void reset() {
        beginResetModel();
        show(nullptr, 0, &source_, 0, source_.size());
        endResetModel();
    }

    void diff(const std::vector<T>& before) {
        const std::size_t common = std::min(before.size(), source_.size());
        // The common part shows the new rows, the tail still the old ones.
        show(&source_, common, &before, 0, before.size());
        std::size_t i = 0;
        while (i < common) {
            if (before[i] == source_[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < common && !(before[j] == source_[j])) ++j;
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(j - 1)));
            i = j;
        }
        if (source_.size() > before.size()) {
            beginInsertRows(QModelIndex(), static_cast<int>(before.size()), static_cast<int>(source_.size() - 1));
            show(nullptr, 0, &source_, 0, source_.size());
            endInsertRows();
        } else if (source_.size() < before.size()) {
            beginRemoveRows(QModelIndex(), static_cast<int>(source_.size()), static_cast<int>(before.size() - 1));
            show(nullptr, 0, &source_, 0, source_.size());
            endRemoveRows();
        }
    }

    void remove_rows(const std::vector<T>& before, const std::vector<std::size_t>& gone) {
        // Runs of adjacent indexes, removed last first: the rows before a run
        // are then still the old ones, those after it already the new ones.
        std::vector<std::pair<std::size_t, std::size_t>> runs;  // first, length
        for (std::size_t g : gone) {
            if (!runs.empty() && runs.back().first + runs.back().second == g)
                ++runs.back().second;
            else
                runs.emplace_back(g, 1);
        }
        std::size_t earlier = gone.size();  // rows of the runs before the one removed next
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const auto [first, length] = *run;
            earlier -= length;
            show(&before, first + length, &source_, earlier + length, source_.size() + earlier + length);
            beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + length - 1));
            show(&before, first, &source_, earlier, source_.size() + earlier);
            endRemoveRows();
        }
        show(nullptr, 0, &source_, 0, source_.size());
        // Every row that stayed may have changed (its tone follows its index,
        // a tick may have gone): their delegates read them again.
        if (!source_.empty()) emit dataChanged(index(0), index(static_cast<int>(source_.size() - 1)));
    }

    const std::vector<T>& source_;
    const std::vector<T>* front_ = nullptr;
    std::size_t split_ = 0;
    const std::vector<T>* back_ = &source_;
    std::size_t shift_ = 0;
    std::size_t count_ = 0;
};

// The main window as QML sees it, the singleton `Adapter` of the module
// Brenvo. It mirrors a MainWindow port: every property has a NOTIFY signal
// that follows the port; the properties the UI writes (the table's
// `written_by` names the UI) are writable, and their QML writes go through the
// port's setters (so the window's own trackers see them); every other
// property is read-only to QML; every callback is an invokable that fires the
// port's callback. Create it on the UI thread, with its port.
class MainWindowAdapter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Adapter)
    QML_SINGLETON
""")
    for p in props:
        qt = QT_TYPES[p["type"]]
        if p["ui_writable"]:
            o.append("    Q_PROPERTY(%s %s READ get_%s WRITE set_%s NOTIFY %sChanged)\n"
                     % (qt, p["name"], p["name"], p["name"], p["name"]))
        else:
            o.append("    Q_PROPERTY(%s %s READ get_%s NOTIFY %sChanged)\n"
                     % (qt, p["name"], p["name"], p["name"]))
    for m in models:
        o.append("    Q_PROPERTY(brenvo::ui::PortListModel* %s READ get_%s CONSTANT)\n" % (m["name"], m["name"]))
    o.append("""
public:
    // No default constructor: QML must get its instance through create().
    explicit MainWindowAdapter(MainWindow& port, QObject* parent = nullptr);
    ~MainWindowAdapter() override;

    // The instance QML gets as `Adapter`. Set it before the first QML engine
    // resolves the singleton; the caller keeps ownership.
    static void set_instance(MainWindowAdapter* adapter);
    static MainWindowAdapter* instance();
    static MainWindowAdapter* create(QQmlEngine* qml_engine, QJSEngine* js_engine);

    MainWindow& port() { return *port_; }

""")
    for p in props:
        qt = QT_TYPES[p["type"]]
        arg = "const QString& v" if p["type"] == "string" else qt + " v"
        o.append("    %s get_%s() const;\n" % (qt, p["name"]))
        if p["ui_writable"]:
            o.append("    void set_%s(%s);\n" % (p["name"], arg))
    for m in models:
        o.append("    PortListModel* get_%s() const;\n" % m["name"])
    o.append("\n    // Callbacks, fired from QML.\n")
    for cb in callbacks:
        o.append("    Q_INVOKABLE void %s(%s);\n" % (cb["name"], cb_params(cb, qt=True)))
    o.append("\nsignals:\n")
    for p in props:
        o.append("    void %sChanged();\n" % p["name"])
    o.append("""
private:
    struct OwnPort {};
    // With a port of its own (a QML tool or a bare test without a program).
    explicit MainWindowAdapter(OwnPort);
    void attach();
    void emit_changed(PropertyId id);
    void apply_model(ModelId id, const RowReplace& replace);
    void apply_model_edit(ModelId id, const RowEdit& edit);

    std::unique_ptr<MainWindow> owned_port_;
    MainWindow* port_ = nullptr;
    MainWindow::ObserverId property_observer_ = 0;
    MainWindow::ObserverId model_observer_ = 0;
""")
    for m in models:
        o.append("    PortRowModel<%s>* %s_model_ = nullptr;\n" % (model_cpp_type(m), m["name"]))
    o.append("};\n\n}  // namespace brenvo::ui\n")
    return "".join(o)


def gen_adapter_source(props, models, callbacks, records):
    o = [BANNER]
    o.append("""#include "window/main_window_adapter.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <cstring>

namespace brenvo::ui {

QImage to_qimage(const Image& image) {
    if (image.empty()) return QImage();
    const std::size_t need = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    if (image.rgba.size() < need) return QImage();
    QImage out(image.width, image.height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(out.scanLine(y), image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4,
                    static_cast<std::size_t>(image.width) * 4);
    }
    return out;
}

QVariantMap PortListModel::get(int row) const {
    QVariantMap out;
    if (row < 0 || row >= rowCount()) return out;
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        out.insert(QString::fromUtf8(it.value()), data(index(row), it.key()));
    }
    return out;
}

template <>
QVariant PortRowModel<std::string>::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    if (role != Qt::UserRole + 1 && role != Qt::DisplayRole) return {};
    return QString::fromStdString(row(static_cast<std::size_t>(index.row())));
}

template <>
QHash<int, QByteArray> PortRowModel<std::string>::roleNames() const {
    return {{Qt::UserRole + 1, QByteArrayLiteral("modelData")}};
}

""")
    for r in records:
        t = "rows::" + r["name"]
        o.append("template <>\nQVariant PortRowModel<%s>::data(const QModelIndex& index, int role) const {\n" % t)
        o.append("    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};\n")
        o.append("    const auto& r = row(static_cast<std::size_t>(index.row()));\n")
        o.append("    switch (role - Qt::UserRole - 1) {\n")
        for i, f in enumerate(r["fields"]):
            o.append("        case %d:\n            return %s;\n" % (i, qt_field_expr(f, "r")))
        o.append("    }\n    return {};\n}\n\n")
        o.append("template <>\nQHash<int, QByteArray> PortRowModel<%s>::roleNames() const {\n    return {\n" % t)
        for i, f in enumerate(r["fields"]):
            o.append('        {Qt::UserRole + %d, QByteArrayLiteral("%s")},\n' % (i + 1, f["name"]))
        o.append("    };\n}\n\n")
    o.append("""namespace {
QPointer<MainWindowAdapter> g_instance;
}  // namespace

MainWindowAdapter::MainWindowAdapter(OwnPort)
    : QObject(nullptr), owned_port_(std::make_unique<MainWindow>()), port_(owned_port_.get()) {
    attach();
}

MainWindowAdapter::MainWindowAdapter(MainWindow& port, QObject* parent) : QObject(parent), port_(&port) {
    attach();
}

MainWindowAdapter::~MainWindowAdapter() {
    port_->remove_observer(property_observer_);
    port_->remove_observer(model_observer_);
}

void MainWindowAdapter::set_instance(MainWindowAdapter* adapter) { g_instance = adapter; }

MainWindowAdapter* MainWindowAdapter::instance() { return g_instance.data(); }

MainWindowAdapter* MainWindowAdapter::create(QQmlEngine*, QJSEngine*) {
    if (!g_instance) {
        // No program set one up (a QML tool or a bare test): a window of its own,
        // owned by the engine that asked.
        g_instance = new MainWindowAdapter(OwnPort{});
        return g_instance.data();
    }
    QJSEngine::setObjectOwnership(g_instance.data(), QJSEngine::CppOwnership);
    return g_instance.data();
}

void MainWindowAdapter::attach() {
""")
    for m in models:
        o.append("    %s_model_ = new PortRowModel<%s>(port_->get_%s(), this);\n"
                 % (m["name"], model_cpp_type(m), m["name"]))
    o.append("""    property_observer_ = port_->add_property_observer([this](PropertyId id) { emit_changed(id); });
    model_observer_ = port_->add_model_observer([](ModelId) {},
                                                [this](ModelId id, const RowEdit& e) { apply_model_edit(id, e); },
                                                [this](ModelId id, const RowReplace& r) { apply_model(id, r); });
}

void MainWindowAdapter::emit_changed(PropertyId id) {
    switch (id) {
""")
    for p in props:
        o.append("        case PropertyId::%s:\n            emit %sChanged();\n            return;\n"
                 % (p["name"], p["name"]))
    o.append("    }\n}\n\nvoid MainWindowAdapter::apply_model(ModelId id, const RowReplace& r) {\n    switch (id) {\n")
    for m in models:
        o.append("        case ModelId::%s:\n            %s_model_->replaced(*static_cast<const std::vector<%s>*>(r.before), r.gone);\n            return;\n"
                 % (m["name"], m["name"], model_cpp_type(m)))
    o.append("    }\n}\n\n")
    o.append("void MainWindowAdapter::apply_model_edit(ModelId id, const RowEdit& e) {\n    switch (id) {\n")
    for m in models:
        o.append("        case ModelId::%s:\n" % m["name"])
        o.append("            %s_model_->edited(e.first, e.count);\n" % m["name"])
        o.append("            return;\n")
    o.append("    }\n}\n\n")
    for p in props:
        n, qt = p["name"], QT_TYPES[p["type"]]
        o.append("%s MainWindowAdapter::get_%s() const { return %s; }\n\n" % (qt, n, qt_getter_expr(p)))
        if not p["ui_writable"]:
            continue
        if p["type"] == "string":
            o.append("void MainWindowAdapter::set_%s(const QString& v) { port_->set_%s(v.toStdString()); }\n\n"
                     % (n, n))
        else:
            o.append("void MainWindowAdapter::set_%s(%s v) { port_->set_%s(v); }\n\n" % (n, qt, n))
    for m in models:
        o.append("PortListModel* MainWindowAdapter::get_%s() const { return %s_model_; }\n\n"
                 % (m["name"], m["name"]))
    for cb in callbacks:
        args = []
        for a in cb["args"]:
            args.append(a["name"] + ".toStdString()" if a["type"] == "string" else a["name"])
        o.append("void MainWindowAdapter::%s(%s) { port_->fire_%s(%s); }\n\n"
                 % (cb["name"], cb_params(cb, qt=True), cb["name"], ", ".join(args)))
    o.append("}  // namespace brenvo::ui\n")
    return "".join(o)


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
