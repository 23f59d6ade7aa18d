#include "platform/linux/registry_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/registry_store.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "support.h"
#include "test_paths.h"

namespace brenvo {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;
using testing::HasSubstr;

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// `keys` keys under HKCU\Software\Gen, each with `values` text values.
std::string generated_file(int keys, int values) {
    std::string text = kHeader;
    for (int k = 0; k < keys; ++k) {
        text += "[HKEY_CURRENT_USER\\Software\\Gen\\Key" + std::to_string(k) + "]\r\n";
        for (int v = 0; v < values; ++v)
            text += "\"Value" + std::to_string(v) + "\"=\"text " + std::to_string(k * values + v) + "\"\r\n";
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RegistryImport : public ::testing::Test {
protected:
    RegistryImport() {
        RegResult<RegistryKey> before = create_registry_key(store_, RegistryRoot::Hkcu, "Software\\Before");
        EXPECT_EQ(before.value.set_string("kept", "yes"), 0);
    }

    TempDir dir_;
    std::filesystem::path file_ = dir_ / "registry.json";
    RegistryStore store_{file_, [] { return true; }};
};

TEST_F(RegistryImport, AFileIsOneWriteOfTheStore) {
    const std::uint64_t before = store_.files_written();
    // Deletions of what is not there, a key named twice and a value set twice count as Windows counts them.
    const std::string text = generated_file(20, 10) +
                             "[-HKEY_CURRENT_USER\\Software\\Never]\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Gen\\Key3]\r\n\"Value1\"=dword:00000007\r\n"
                             "\"Missing\"=-\r\n";
    RegImportOutcome r = import_registry_bytes(store_, text);
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(store_.files_written() - before, 1u);

    RegistryStore fresh(file_, [] { return false; });
    EXPECT_EQ(fresh.query_info(RegistryRoot::Hkcu, "Software\\Gen").value.subkey_count, 20u);
    EXPECT_EQ(fresh.query_info(RegistryRoot::Hkcu, "Software\\Gen\\Key19").value.value_count, 10u);
    EXPECT_EQ(fresh.query_value(RegistryRoot::Hkcu, "Software\\Gen\\Key19", "Value9").value.data,
              reg_sz_data("text 199"));
    EXPECT_EQ(fresh.query_value(RegistryRoot::Hkcu, "Software\\Gen\\Key3", "Value1").value.data,
              reg_dword_data(7));
    EXPECT_EQ(fresh.query_value(RegistryRoot::Hkcu, "Software\\Before", "kept").value.data,
              reg_sz_data("yes"));
}

// Whatever stops an import, at its very end too, leaves the store as it was:
// nothing of the file is kept.
TEST_F(RegistryImport, AFailureAtTheEndLeavesTheStoreAsItWas) {
    const std::string text = generated_file(20, 10);
    const std::string machine_at_end = text + "[HKEY_LOCAL_MACHINE\\Software\\Gen]\r\n\"Machine\"=\"m\"\r\n";
    struct Case {
        const char* what;
        std::function<void(RegistryStore&)> arm;
        bool elevated;
        const std::string* file;
        int code;
    } cases[] = {
        // The last key's operations: its creation, then its ten values.
        {"the disk fills up on the last value",
         [](RegistryStore& s) {
             s.fail_next_operations(RegistryRoot::Hkcu, "Software\\Gen\\Key19", oserr::kDiskFull, 1, 10);
         },
         true, &text, oserr::kDiskFull},
        {"the disk is full when the store is written",
         [](RegistryStore& s) {
             s.fail_next_commit(RegistryStore::CommitStage::WriteTemp, oserr::kDiskFull);
         },
         true, &text, oserr::kDiskFull},
        {"a machine key at the end, not elevated", [](RegistryStore&) {}, false, &machine_at_end,
         oserr::kAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = read_file(file_);
        RegistryStore importer(file_, [&] { return c.elevated; });
        c.arm(importer);
        RegImportOutcome r = import_registry_bytes(importer, *c.file);
        EXPECT_EQ(r.error, c.code);
        EXPECT_EQ(r.message, os_error_text(c.code));
        EXPECT_TRUE(read_file(file_) == before) << "the store file changed";
        EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"registry.json", "registry.json.lock"}));
        for (RegistryStore* s : {&importer, &store_})
            EXPECT_EQ(s->check_key(RegistryRoot::Hkcu, "Software\\Gen", RegistryAccess::Read),
                      oserr::kFileNotFound);
    }
}

// An export of a whole hive (HKEY_CURRENT_USER, "export all") opens with the
// hive's own section, which may hold values.
TEST_F(RegistryImport, ASectionOfTheRootItselfImportsAndExportsBack) {
    ASSERT_EQ(store_.delete_tree(RegistryRoot::Hkcu, ""), 0);
    const std::string hive = std::string(kHeader) +
                             "[HKEY_CURRENT_USER]\r\n\"AtRoot\"=\"根\"\r\n@=dword:00000001\r\n\r\n"
                             "[HKEY_CURRENT_USER\\AppEvents]\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software]\r\n\"s\"=hex:01,02\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\App]\r\n\"v\"=\"x\"\r\n\r\n";
    RegImportOutcome r = import_registry_bytes(store_, hive);
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(export_registry_text(store_, RegistryRoot::Hkcu, "").value, hive);

    // The machine's hive in the view the import names, written short.
    const std::string machine = std::string(kHeader) + "[HKLM]\r\n\"m\"=\"1\"\r\n";
    r = import_registry_bytes(store_, machine, RegistryRoot::Hklm32);
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(store_.query_value(RegistryRoot::Hklm32, "", "m").value.data, reg_sz_data("1"));
    EXPECT_EQ(store_.query_value(RegistryRoot::Hklm64, "", "m").error, oserr::kFileNotFound);

    // A root is never deleted: the line is refused and the file changes nothing.
    const std::string before = read_file(file_);
    r = import_registry_bytes(store_, std::string(kHeader) +
                                          "[HKEY_CURRENT_USER\\Gone]\r\n\r\n"
                                          "[-HKEY_CURRENT_USER]\r\n");
    EXPECT_EQ(r.error, oserr::kInvalidParameter);
    EXPECT_EQ(r.message, "第 5 行：无法删除根项：HKEY_CURRENT_USER");
    EXPECT_TRUE(read_file(file_) == before) << "the store file changed";
}

// ---- Stores that are no file of ours ---------------------------------

// The tools that open the store, each started under a time limit: a hang
// ends as 124, an abort as 134.
class UnusableStoreFile : public ::testing::Test {
protected:
    std::filesystem::path store_dir() const { return dir_ / "data" / "brenvo-platform"; }

    ProcessResult run(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), {"20", program});
        ProcessOutcome outcome = run_process(ProcessStart{"/usr/bin/timeout",
                                                          std::move(args),
                                                          {{"XDG_DATA_HOME", (dir_ / "data").string()},
                                                           {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                                           {kElevatedEnvName, "1"}},
                                                          {}});
        EXPECT_TRUE(std::holds_alternative<ProcessResult>(outcome));
        return std::get<ProcessResult>(outcome);
    }

    TempDir dir_;
};

TEST_F(UnusableStoreFile, ToolsAndHelpersEndWithAnError) {
    const std::string tool = test_paths::reg_export_tool;
    const std::string exe = test_paths::executable;
    const std::filesystem::path store = store_dir() / "registry.json";
    const std::filesystem::path lock = store_dir() / "registry.json.lock";
    struct Kind {
        const char* what;
        std::function<void()> make;
    } kinds[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", store); }},
        {"a FIFO for the lock", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
    };
    write_file(dir_ / "in.reg",
               std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\In]\r\n\"v\"=\"1\"\r\n");
    write_file(
        dir_ / "startup.json",
        R"({"Approved":{"approval":{"root":"Hkcu","subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run","value_name":"Tool"},"enabled":false}})");
    // The registry-clean mode's own request folder, under the data home given.
    const std::filesystem::path clean_request =
        dir_ / "data" / "brenvo" / "safety" / "startup-requests" / "clean.json";
    write_file(
        clean_request,
        R"([{"name":"A","registry_root":"HKCU","registry_subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A","reason":"r"}])");
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove_all(store_dir());
        std::filesystem::create_directories(store_dir());
        k.make();

        ProcessResult r = run(tool, {"export", "HKCU\\Software", (dir_ / "out.reg").string(), "/y"});
        EXPECT_EQ(r.exit_code, 1u);
        EXPECT_THAT(r.stderr_bytes, HasSubstr("错误: 配置注册表数据库损坏。"));
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out.reg"));

        r = run(tool, {"import", (dir_ / "in.reg").string()});
        EXPECT_EQ(r.exit_code, 1u);
        EXPECT_THAT(r.stderr_bytes, HasSubstr("配置注册表数据库损坏。"));

        if (exe.empty()) continue;
        std::filesystem::remove(dir_ / "res.json");
        r = run(exe,
                {"--brenvo-elevated-registry-clean", clean_request.string(), (dir_ / "res.json").string()});
        EXPECT_EQ(r.exit_code, 1u);
        // The key stays, named with why.
        EXPECT_EQ(
            read_file(dir_ / "res.json"),
            "{\"success\":false,\"message\":\"清理失败 1 个：HKCU\\\\Software\\\\Microsoft\\\\Windows\\\\"
            "CurrentVersion\\\\Uninstall\\\\A：配置注册表数据库损坏。 (os error 1009)\"}");
        std::filesystem::remove(dir_ / "res.json");
        r = run(exe, {"--brenvo-elevated-startup", (dir_ / "startup.json").string(),
                      (dir_ / "res.json").string()});
        EXPECT_EQ(r.exit_code, 1u);
        EXPECT_THAT(read_file(dir_ / "res.json"), HasSubstr("\"success\":false"));
        EXPECT_THAT(read_file(dir_ / "res.json"), HasSubstr("配置注册表数据库损坏。"));
    }
}

}  // namespace
}  // namespace brenvo
