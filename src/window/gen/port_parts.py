"""The parts of the port: window/ports/common.h, one abstract part per page
(window/ports/<page>.h) with the row records only that page shows, and
window/ports/shared_rows.h with those that several pages show."""

from .cxx import BANNER, cb_fn_type, cb_params, getter_ret, model_cpp_type, param_type, port_class
from .table import CPP_TYPES, SHARED_ROWS, on_page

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
