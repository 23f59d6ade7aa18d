"""The Qt adapter, window/main_window_adapter.{h,cpp}: the QML singleton
`Adapter` over a port, with a property and NOTIFY signal per property, an
invokable per callback and a list model per model."""

from .cxx import BANNER, cb_params, model_cpp_type
from .list_models import HEADER as LIST_MODELS_HEADER
from .list_models import gen_list_models_source

QT_TYPES = {"bool": "bool", "int": "int", "float": "float", "string": "QString"}


def qt_getter_expr(p):
    if p["type"] == "string":
        return "QString::fromStdString(port_->get_%s())" % p["name"]
    return "port_->get_%s()" % p["name"]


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

""")
    o.append(LIST_MODELS_HEADER)
    o.append("""// The main window as QML sees it, the singleton `Adapter` of the module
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

""")
    gen_list_models_source(o, records)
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
