"""The whole port's source, window/main_window.cpp: each page's part of a
window, the typed members, the generic access and the observers."""

from .cxx import BANNER, cb_fn_type, cb_params, model_cpp_type, param_type, port_class
from .port_tables import gen_tables


def gen_port_source(pages, props, models, callbacks, records):
    o = [BANNER, '#include "window/main_window.h"\n\n#include <algorithm>\n#include <utility>\n\nnamespace brenvo::ui {\n\n']
    for page in pages:
        cls = port_class(page)
        o.append("%s& %s_port(MainWindow& window) { return window; }\n" % (cls, page))
        o.append("const %s& %s_port(const MainWindow& window) { return window; }\n\n" % (cls, page))
    o.append("std::shared_ptr<MainWindow> make_main_window() { return std::make_shared<MainWindow>(); }\n\n")
    gen_tables(o, props, models, callbacks, records)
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
