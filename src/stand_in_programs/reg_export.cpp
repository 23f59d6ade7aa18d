// reg.exe as this machine has it: the operation the program runs it for,
//   reg export <key> <file> [/y] [/reg:32 | /reg:64]
// and the one that fills the store from a .reg file,
//   reg import <file> [/reg:32 | /reg:64]
// over the registry store file that the window and the elevated helper share.
// The key is written "HKEY_LOCAL_MACHINE\..." or "HKLM\..." (the 64-bit view
// unless /reg:32 is given; below Software\WOW6432Node the 32-bit view's
// Software, which the file then names by that path too) or
// "HKEY_CURRENT_USER\..." / "HKCU\...". The file
// is the standard export: UTF-16LE with a byte-order mark, the key and every
// key below it. Like reg.exe it ends with 0 and "操作成功完成。", or with 1 and
// an "错误:" line on the standard error stream; a failed export leaves an
// existing file as it was. An import writes nothing when a line of the file
// cannot be understood; HKEY_LOCAL_MACHINE takes changes only from an
// elevated process, as on Windows.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "platform/file_io.h"
#include "platform/linux/registry_import.h"
#include "platform/linux/registry_store.h"
#include "platform/os_error.h"
#include "platform/registry.h"

namespace {

using brenvo::RegistryRoot;

int fail(std::string_view message) {
    std::fprintf(stderr, "错误: %.*s\n", static_cast<int>(message.size()), message.data());
    return 1;
}

int bad_syntax(std::string_view operation = "EXPORT") {
    return fail("无效语法。\n键入 \"REG " + std::string(operation) + " /?\" 了解用法信息。");
}

struct KeyName {
    RegistryRoot root = RegistryRoot::Hkcu;
    bool machine = false;
    std::string path;
};

bool parse_key(std::string_view text, KeyName* out) {
    const std::size_t cut = text.find('\\');
    const std::string hive = brenvo::name_fold_key(text.substr(0, cut));
    if (hive == "HKLM" || hive == "HKEY_LOCAL_MACHINE") {
        out->machine = true;
    } else if (hive == "HKCU" || hive == "HKEY_CURRENT_USER") {
        out->machine = false;
    } else {
        return false;
    }
    out->path = cut == std::string_view::npos ? std::string() : std::string(text.substr(cut + 1));
    return true;
}

// The system's text for `err`; for a store that cannot be used, with what
// is wrong with its file on a line of its own.
std::string store_error_text(const brenvo::RegistryStore& store, int err, std::string text) {
    if (err == brenvo::regerr::kBadDatabase) {
        const std::string why = store.damage_text();
        if (!why.empty()) text += "\n" + why;
    }
    return text;
}

// The tree's keys named below Software\WOW6432Node, as the 64-bit view
// names the 32-bit view's keys.
void name_through_wow_node(brenvo::RegistryTree& tree) {
    const std::size_t cut = tree.path.find('\\');
    tree.path.insert(cut == std::string::npos ? tree.path.size() : cut, "\\WOW6432Node");
    for (brenvo::RegistryTree& sub : tree.subkeys) name_through_wow_node(sub);
}

}  // namespace

int import_file(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    int view = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string option = brenvo::name_fold_key(args[i]);
        if (option == "/REG:32" || option == "/REG:64") {
            if (view != 0) return bad_syntax("IMPORT");
            view = option == "/REG:32" ? 32 : 64;
        } else {
            names.push_back(args[i]);
        }
    }
    if (names.size() != 1) return bad_syntax("IMPORT");
    const brenvo::fs::WholeFileRead bytes =
        brenvo::fs::read_whole_file(names[0], brenvo::kRegImportFileMaxBytes);
    if (!bytes.bytes) return fail("无法打开 " + names[0] + "：" + bytes.error.text());
    brenvo::RegistryStore store(brenvo::RegistryStore::default_path());
    const brenvo::RegImportOutcome r = brenvo::import_registry_bytes(
        store, *bytes.bytes, view == 32 ? RegistryRoot::Hklm32 : RegistryRoot::Hklm64);
    if (r.error != 0)
        return fail("无法导入 " + names[0] + "：" + store_error_text(store, r.error, r.message));
    std::printf("操作成功完成。\n");
    return 0;
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && brenvo::name_fold_key(args[0]) == "IMPORT") return import_file(args);
    if (args.empty() || brenvo::name_fold_key(args[0]) != "EXPORT") return bad_syntax();
    std::vector<std::string> names;
    bool overwrite = false;
    int view = 0;  // 0 none, 32 or 64
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string option = brenvo::name_fold_key(args[i]);
        if (option == "/Y") {
            overwrite = true;
        } else if (option == "/REG:32" || option == "/REG:64") {
            if (view != 0) return bad_syntax();
            view = option == "/REG:32" ? 32 : 64;
        } else {
            // Not every other "/..." is a switch here: file paths start with "/".
            names.push_back(args[i]);
        }
    }
    if (names.size() != 2) return bad_syntax();
    KeyName key;
    if (!parse_key(names[0], &key)) return fail("无效项名。");
    key.root = !key.machine ? RegistryRoot::Hkcu : view == 32 ? RegistryRoot::Hklm32 : RegistryRoot::Hklm64;
    bool through_wow_node = false;
    if (key.machine) {
        brenvo::MachineKey machine = brenvo::machine_key(key.root, key.path);
        key.root = machine.view;
        key.path = std::move(machine.path);
        through_wow_node = machine.through_wow_node;
    }
    const std::filesystem::path file = names[1];

    brenvo::RegistryStore store(brenvo::RegistryStore::default_path());
    // Nothing is written for a key that is not there.
    const int missing = store.check_key(key.root, key.path, brenvo::RegistryAccess::Read);
    if (missing == brenvo::oserr::kFileNotFound) return fail("系统找不到指定的注册表项或值。");
    if (missing != 0) return fail(store_error_text(store, missing, brenvo::os_error_text(missing)));
    std::error_code ec;
    if (!overwrite && std::filesystem::exists(file, ec)) return fail("文件已存在，未指定 /y 时不覆盖。");
    brenvo::RegResult<brenvo::RegistryTree> tree = store.read_tree(key.root, key.path);
    int err = tree.error;
    if (err == 0) {
        if (through_wow_node) name_through_wow_node(tree.value);
        err = brenvo::write_registry_export_file(brenvo::format_registry_export(tree.value, key.root), file);
    }
    if (err != 0) return fail(store_error_text(store, err, brenvo::os_error_text(err)));
    std::printf("操作成功完成。\n");
    return 0;
}
