#include "fakes/sandbox_registry.h"

#include <algorithm>
#include <utility>

#include "base/unicode.h"
#include "platform/os_error.h"
#include "platform/system_info.h"

namespace brenvo::test {

namespace {

Registry& inner() {
    return system_registry();
}

}  // namespace

SandboxRegistry::SandboxRegistry(std::function<bool()> elevated)
    : base_("Software\\BrenvoTest-" + std::to_string(system_info().current_process_id())),
      elevated_(std::move(elevated)) {}

SandboxRegistry::~SandboxRegistry() {
    for (RegistryRoot root : used_) inner().delete_tree(root, base_);
}

void SandboxRegistry::fail_next_operations(RegistryRoot root, std::string_view path, int code, int count) {
    std::lock_guard lock(mu_);
    faults_.push_back({root, ascii_lowered(path), code, count});
}

void SandboxRegistry::fail_every_operation(int code) {
    std::lock_guard lock(mu_);
    every_ = code;
}

int SandboxRegistry::fault(RegistryRoot root, std::string_view path) {
    std::lock_guard lock(mu_);
    if (std::find(used_.begin(), used_.end(), root) == used_.end()) used_.push_back(root);
    if (every_ != 0) return every_;
    const std::string key = ascii_lowered(path);
    for (Fault& f : faults_) {
        if (f.remaining <= 0 || f.root != root || key.rfind(f.path, 0) != 0) continue;
        if (key.size() != f.path.size() && !f.path.empty() && key[f.path.size()] != '\\') continue;
        --f.remaining;
        return f.code;
    }
    return 0;
}

bool SandboxRegistry::may_change(RegistryRoot root) const {
    return root == RegistryRoot::Hkcu || !elevated_ || elevated_();
}

std::string SandboxRegistry::inside(std::string_view path) const {
    return path.empty() ? base_ : base_ + "\\" + std::string(path);
}

int SandboxRegistry::check_key(RegistryRoot root, std::string_view path, RegistryAccess access) {
    if (const int f = fault(root, path)) return f;
    if (access == RegistryAccess::Write && !may_change(root)) return oserr::kAccessDenied;
    return inner().check_key(root, inside(path), access);
}

int SandboxRegistry::create_key(RegistryRoot root, std::string_view path, bool* created) {
    if (const int f = fault(root, path)) return f;
    if (!may_change(root)) return oserr::kAccessDenied;
    return inner().create_key(root, inside(path), created);
}

int SandboxRegistry::delete_key(RegistryRoot root, std::string_view path) {
    if (const int f = fault(root, path)) return f;
    if (!may_change(root)) return oserr::kAccessDenied;
    return inner().delete_key(root, inside(path));
}

int SandboxRegistry::delete_tree(RegistryRoot root, std::string_view path) {
    if (const int f = fault(root, path)) return f;
    if (!may_change(root)) return oserr::kAccessDenied;
    return inner().delete_tree(root, inside(path));
}

RegResult<RegistryValue> SandboxRegistry::query_value(RegistryRoot root, std::string_view path,
                                                      std::string_view name) {
    if (const int f = fault(root, path)) return RegResult<RegistryValue>::failure(f);
    return inner().query_value(root, inside(path), name);
}

int SandboxRegistry::set_value(RegistryRoot root, std::string_view path, std::string_view name,
                               std::uint32_t type, const std::vector<std::uint8_t>& data) {
    if (const int f = fault(root, path)) return f;
    if (!may_change(root)) return oserr::kAccessDenied;
    return inner().set_value(root, inside(path), name, type, data);
}

int SandboxRegistry::delete_value(RegistryRoot root, std::string_view path, std::string_view name) {
    if (const int f = fault(root, path)) return f;
    if (!may_change(root)) return oserr::kAccessDenied;
    return inner().delete_value(root, inside(path), name);
}

RegResult<std::string> SandboxRegistry::enum_subkey(RegistryRoot root, std::string_view path,
                                                    std::uint32_t index) {
    if (const int f = fault(root, path)) return RegResult<std::string>::failure(f);
    return inner().enum_subkey(root, inside(path), index);
}

RegResult<RegistryValue> SandboxRegistry::enum_value(RegistryRoot root, std::string_view path,
                                                     std::uint32_t index) {
    if (const int f = fault(root, path)) return RegResult<RegistryValue>::failure(f);
    return inner().enum_value(root, inside(path), index);
}

RegResult<RegistryKeyInfo> SandboxRegistry::query_info(RegistryRoot root, std::string_view path) {
    if (const int f = fault(root, path)) return RegResult<RegistryKeyInfo>::failure(f);
    return inner().query_info(root, inside(path));
}

RegResult<RegistryTree> SandboxRegistry::read_tree(RegistryRoot root, std::string_view path) {
    if (const int f = fault(root, path)) return RegResult<RegistryTree>::failure(f);
    return inner().read_tree(root, inside(path));
}

}  // namespace brenvo::test
