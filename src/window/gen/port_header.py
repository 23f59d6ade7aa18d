"""The whole port's header, window/main_window.h: the ids and generic tables
of every property, model and callback, and MainWindow, which derives from
every page's part and holds the values."""

from .cxx import BANNER, cb_fn_type, initial_expr, model_cpp_type, param_type, port_class
from .port_parts import member_decls
from .table import on_page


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
