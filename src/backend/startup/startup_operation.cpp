#include "backend/startup/startup_operation.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/json_read.h"
#include "platform/utf8_path.h"

namespace brenvo {
namespace {

using json = nlohmann::ordered_json;

// Thrown inside the reader only, caught at its entry.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const json& field(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) throw ReadError(std::string("missing field `") + key + "`");
    return *it;
}

std::string text_field(const json& obj, const char* key) {
    const json& v = field(obj, key);
    if (!v.is_string()) throw ReadError(std::string("invalid type for `") + key + "`, expected a string");
    return v.get<std::string>();
}

bool bool_field(const json& obj, const char* key) {
    const json& v = field(obj, key);
    if (!v.is_boolean()) throw ReadError(std::string("invalid type for `") + key + "`, expected a boolean");
    return v.get<bool>();
}

const json& object_value(const json& v, const char* what) {
    if (!v.is_object()) throw ReadError(std::string("invalid type for `") + what + "`, expected an object");
    return v;
}

RegistryRoot root_field(const json& obj, const char* key) {
    std::string name = text_field(obj, key);
    auto root = registry_root_from_variant_name(name);
    if (!root) throw ReadError("unknown variant `" + name + "`, expected one of `Hkcu`, `Hklm64`, `Hklm32`");
    return *root;
}

StartupApprovalLocation read_approval(const json& v) {
    const json& obj = object_value(v, "approval");
    return StartupApprovalLocation{root_field(obj, "root"), text_field(obj, "subkey"),
                                   text_field(obj, "value_name")};
}

// An absent approval is written as null; a missing key fails as any other.
std::optional<StartupApprovalLocation> optional_approval(const json& obj) {
    const json& v = field(obj, "approval");
    if (v.is_null()) return std::nullopt;
    return read_approval(v);
}

json approval_json(const StartupApprovalLocation& a) {
    json j;
    j["root"] = std::string(registry_root_variant_name(a.root));
    j["subkey"] = a.subkey;
    j["value_name"] = a.value_name;
    return j;
}

json optional_approval_json(const std::optional<StartupApprovalLocation>& a) {
    return a ? approval_json(*a) : json(nullptr);
}

// The document, or the parser's text in `error`.
std::optional<json> parse_document(std::string_view text, std::string& error) {
    JsonRead<json> read = read_json<json>(text);
    if (!read.value) error = std::move(read.error);
    return std::move(read.value);
}

}  // namespace

std::string_view registry_root_variant_name(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::Hkcu:
            return "Hkcu";
        case RegistryRoot::Hklm64:
            return "Hklm64";
        case RegistryRoot::Hklm32:
            return "Hklm32";
    }
    return "Hkcu";
}

std::optional<RegistryRoot> registry_root_from_variant_name(std::string_view name) {
    if (name == "Hkcu") return RegistryRoot::Hkcu;
    if (name == "Hklm64") return RegistryRoot::Hklm64;
    if (name == "Hklm32") return RegistryRoot::Hklm32;
    return std::nullopt;
}

StartupOperationJson serialize_startup_operation(const StartupOperation& op) {
    json fields;
    std::string variant;
    if (auto* a = std::get_if<StartupOperationApproved>(&op)) {
        variant = "Approved";
        fields["approval"] = approval_json(a->approval);
        fields["enabled"] = a->enabled;
    } else if (auto* r = std::get_if<StartupOperationRegistryBackup>(&op)) {
        variant = "RegistryBackup";
        fields["root"] = std::string(registry_root_variant_name(r->root));
        fields["subkey"] = r->subkey;
        fields["value_name"] = r->value_name;
        fields["value"] = r->value;
        fields["disabled_id"] = r->disabled_id;
        fields["approval"] = optional_approval_json(r->approval);
        fields["enabled"] = r->enabled;
    } else {
        const auto& f = std::get<StartupOperationFolderBackup>(op);
        variant = "FolderBackup";
        fields["id"] = f.id;
        fields["name"] = f.name;
        fields["source"] = f.source;
        for (const auto& [key, path] : {std::pair<const char*, const std::filesystem::path*>{"path", &f.path},
                                        {"backup_path", &f.backup_path},
                                        {"metadata_path", &f.metadata_path}}) {
            // A lossy text would name another file once read back.
            std::optional<std::string> text = path_to_utf8_exact(*path);
            if (!text) return {std::nullopt, "路径不是有效的 Unicode 文本：" + path_to_utf8(*path)};
            fields[key] = std::move(*text);
        }
        fields["approval"] = optional_approval_json(f.approval);
        fields["enabled"] = f.enabled;
    }
    json j;
    j[variant] = std::move(fields);
    try {
        return {j.dump(), {}};
    } catch (const json::exception& e) {
        return {std::nullopt, e.what()};
    }
}

StartupOperationParse parse_startup_operation(std::string_view text) {
    std::string error;
    const std::optional<json> doc = parse_document(text, error);
    if (!doc) return {std::nullopt, error};
    const json& j = *doc;
    try {
        if (!j.is_object() || j.size() != 1)
            throw ReadError("invalid type, expected an object with one key naming the change");
        const std::string& variant = j.begin().key();
        const json& obj = object_value(j.begin().value(), variant.c_str());
        if (variant == "Approved") {
            return {
                StartupOperationApproved{read_approval(field(obj, "approval")), bool_field(obj, "enabled")},
                {}};
        }
        if (variant == "RegistryBackup") {
            StartupOperationRegistryBackup r;
            r.root = root_field(obj, "root");
            r.subkey = text_field(obj, "subkey");
            r.value_name = text_field(obj, "value_name");
            r.value = text_field(obj, "value");
            r.disabled_id = text_field(obj, "disabled_id");
            r.approval = optional_approval(obj);
            r.enabled = bool_field(obj, "enabled");
            return {r, {}};
        }
        if (variant == "FolderBackup") {
            StartupOperationFolderBackup f;
            f.id = text_field(obj, "id");
            f.name = text_field(obj, "name");
            f.source = text_field(obj, "source");
            f.path = path_from_utf8(text_field(obj, "path"));
            f.backup_path = path_from_utf8(text_field(obj, "backup_path"));
            f.metadata_path = path_from_utf8(text_field(obj, "metadata_path"));
            f.approval = optional_approval(obj);
            f.enabled = bool_field(obj, "enabled");
            return {f, {}};
        }
        throw ReadError("unknown variant `" + variant +
                        "`, expected one of `Approved`, `RegistryBackup`, `FolderBackup`");
    } catch (const ReadError& e) {
        return {std::nullopt, e.what()};
    }
}

StartupOperationJson serialize_startup_folder_backup(const StartupFolderBackup& record) {
    json j;
    j["id"] = record.id;
    j["name"] = record.name;
    j["source"] = record.source;
    j["original_path"] = record.original_path;
    j["backup_path"] = record.backup_path;
    try {
        return {j.dump(2), {}};
    } catch (const json::exception& e) {
        return {std::nullopt, e.what()};
    }
}

std::optional<StartupFolderBackup> parse_startup_folder_backup(std::string_view text) {
    std::string error;
    const std::optional<json> doc = parse_document(text, error);
    if (!doc) return std::nullopt;
    try {
        const json& obj = object_value(*doc, "StartupFolderBackup");
        return StartupFolderBackup{text_field(obj, "id"), text_field(obj, "name"), text_field(obj, "source"),
                                   text_field(obj, "original_path"), text_field(obj, "backup_path")};
    } catch (const ReadError&) {
        return std::nullopt;
    }
}

ElevatedStartupResultParse parse_elevated_startup_result(std::string_view text) {
    std::string error;
    const std::optional<json> doc = parse_document(text, error);
    if (!doc) return {std::nullopt, error};
    try {
        const json& obj = object_value(*doc, "ElevatedStartupResult");
        return {ElevatedStartupResult{bool_field(obj, "success"), text_field(obj, "message")}, {}};
    } catch (const ReadError& e) {
        return {std::nullopt, e.what()};
    }
}

}  // namespace brenvo
