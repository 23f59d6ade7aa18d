"""The port's generic tables in window/main_window.cpp: every property,
model, callback and record by id and by name, for code that walks them all
(the tests that hold the port and the adapter against the table, the page
checks)."""

from .cxx import cxx_string
from .table import VALUE_KINDS


def gen_tables(o, props, models, callbacks, records):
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
