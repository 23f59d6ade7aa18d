#include "backend/clean/registry_clean.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "backend/frame/helper_modes.h"
#include "backend/wiring/app_setup.h"
#include "base/unicode.h"
#include "core/log.h"
#include "core/manual_event_loop.h"
#include "fakes/backend_fixture.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/software_inventory.h"
#include "test_paths.h"
#include "window/ports/clean.h"
#include "window/ports/shell.h"

#ifdef _WIN32
#include "fakes/sandbox_registry.h"
#else
#include <unistd.h>

#include "platform/linux/registry_store.h"
#endif

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using test::read_file;
using test::TempDir;
using test::write_file;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using Kind = RegistryKeyCleanOutcome::Kind;

const std::string kUninstall(kUninstallKeyPath);

std::string uninstall_path(const std::string& name) {
    return kUninstall + "\\" + name;
}

std::string utf16_file_text(const std::filesystem::path& p) {
    const std::string bytes = read_file(p);
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE") return "<no byte-order mark>";
    return utf16le_bytes_to_utf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
}

std::vector<std::filesystem::path> files_below(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(e.path());
    return out;
}

// What does reg.exe's work behind a stand-in that records the clean's calls:
// this program's export tool here, the system's own reg.exe on Windows
// (named with "/", so that it is started as it is and never taken for the
// recording stand-in's name).
std::string reg_tool() {
#ifdef _WIN32
    const char* root = std::getenv("SystemRoot");
    std::string path = std::string(root ? root : "C:\\Windows") + "/System32/reg.exe";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
#else
    return test_paths::reg_export_tool;
#endif
}

#ifdef _WIN32
// reg.exe is a program of its own: it reads a key by the path it is given,
// in the system's registry, and cannot see the test's sandbox key. So on
// Windows every entry below the Uninstall key is kept twice: in the sandbox,
// which decides its rights and faults, and under its own path in the
// system's registry, which answers the reads and which reg.exe exports. The
// Uninstall key itself, its list of entries and every other key stay in the
// sandbox alone, so a scan sees only the test's entries and no entry of the
// machine's own is touched; the fixture removes its entries when it goes.
class MachineRegistry : public Registry {
public:
    explicit MachineRegistry(std::function<bool()> elevated) : sandbox_(std::move(elevated)) {}
    ~MachineRegistry() override {
        for (const auto& [root, name] : owned_) system_registry().delete_tree(root, uninstall_path(name));
    }
    void fail_next_operations(RegistryRoot root, std::string_view path, int code, int count = 1) {
        sandbox_.fail_next_operations(root, path, code, count);
    }

    int check_key(RegistryRoot r, std::string_view p, RegistryAccess a) override {
        return twice(p, [&](Registry& g) { return g.check_key(r, p, a); });
    }
    int create_key(RegistryRoot r, std::string_view p, bool* created) override {
        const std::optional<std::string> name = entry_name(p);
        if (name && !owns(r, *name) &&
            system_registry().check_key(r, uninstall_path(*name), RegistryAccess::Read) !=
                oserr::kFileNotFound)
            return oserr::kAccessDenied;  // the machine's own entry
        const int err = twice(p, [&](Registry& g) { return g.create_key(r, p, created); });
        if (name && err == 0) {
            std::lock_guard lock(mu_);
            owned_.insert({r, *name});
        }
        return err;
    }
    int delete_key(RegistryRoot r, std::string_view p) override {
        return twice(p, [&](Registry& g) { return g.delete_key(r, p); });
    }
    int delete_tree(RegistryRoot r, std::string_view p) override {
        const int err = twice(p, [&](Registry& g) { return g.delete_tree(r, p); });
        if (err != 0 || entry_name(p)) return err;
        // The Uninstall key or a key above it: its entries go with it.
        const std::string lowered = ascii_lowered(p);
        const std::string uninstall = ascii_lowered(kUninstall);
        if (!lowered.empty() && uninstall != lowered && uninstall.rfind(lowered + "\\", 0) != 0) return err;
        std::lock_guard lock(mu_);
        for (auto it = owned_.begin(); it != owned_.end();) {
            if (it->first != r) {
                ++it;
                continue;
            }
            system_registry().delete_tree(r, uninstall_path(it->second));
            it = owned_.erase(it);
        }
        return err;
    }
    RegResult<RegistryValue> query_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return twice(p, [&](Registry& g) { return g.query_value(r, p, n); });
    }
    int set_value(RegistryRoot r, std::string_view p, std::string_view n, std::uint32_t t,
                  const std::vector<std::uint8_t>& d) override {
        return twice(p, [&](Registry& g) { return g.set_value(r, p, n, t, d); });
    }
    int delete_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return twice(p, [&](Registry& g) { return g.delete_value(r, p, n); });
    }
    RegResult<std::string> enum_subkey(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return twice(p, [&](Registry& g) { return g.enum_subkey(r, p, i); });
    }
    RegResult<RegistryValue> enum_value(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return twice(p, [&](Registry& g) { return g.enum_value(r, p, i); });
    }
    RegResult<RegistryKeyInfo> query_info(RegistryRoot r, std::string_view p) override {
        return twice(p, [&](Registry& g) { return g.query_info(r, p); });
    }
    RegResult<RegistryTree> read_tree(RegistryRoot r, std::string_view p) override {
        return twice(p, [&](Registry& g) { return g.read_tree(r, p); });
    }

private:
    // The entry's name (lower case) for a path at or below one, else nothing.
    static std::optional<std::string> entry_name(std::string_view path) {
        const std::string lowered = ascii_lowered(path);
        const std::string prefix = ascii_lowered(kUninstall) + "\\";
        if (lowered.rfind(prefix, 0) != 0) return std::nullopt;
        std::string name = lowered.substr(prefix.size());
        name = name.substr(0, name.find('\\'));
        if (name.empty()) return std::nullopt;
        return name;
    }
    bool owns(RegistryRoot root, const std::string& name) {
        std::lock_guard lock(mu_);
        return owned_.count({root, name}) != 0;
    }
    static int error_of(int err) { return err; }
    template <class T>
    static int error_of(const RegResult<T>& r) {
        return r.error;
    }
    // The sandbox first; for an entry, the system's key of the same path
    // then, unless the sandbox refused.
    template <class Op>
    auto twice(std::string_view path, Op op) -> decltype(op(std::declval<Registry&>())) {
        auto sandboxed = op(sandbox_);
        if (!entry_name(path) || error_of(sandboxed) != 0) return sandboxed;
        return op(system_registry());
    }

    test::SandboxRegistry sandbox_;
    std::mutex mu_;
    std::set<std::pair<RegistryRoot, std::string>> owned_;
};
#else
using MachineRegistry = RegistryStore;
#endif

// A Windows machine in a temporary folder: the registry (here the store file
// that the export tool reads too, found through XDG_DATA_HOME as the program
// finds it), drive C, the data root and the Windows environment.
class RegistryMachine : public ::testing::Test {
protected:
    RegistryMachine() {
#ifdef _WIN32
        store_ = std::make_unique<MachineRegistry>([this] { return elevated_.load(); });
#else
        xdg_.emplace("XDG_DATA_HOME", (dir_ / "data").string());
        store_ = std::make_unique<RegistryStore>(RegistryStore::default_path(),
                                                 [this] { return elevated_.load(); });
#endif
        set_registry_for_testing(store_.get());
        folders_.set(KnownFolder::LocalAppData, dir_ / "local");
        set_known_folders_for_testing(&folders_);
        env_.map_drive('C', dir_ / "C");
        env_.set("SystemRoot", "C:\\Windows");
        env_.set("PATH", "C:\\Tools;\"C:\\Quoted Tools\";relative\\bin;;");
        env_.set("AppsRoot", "C:\\Apps");
        set_windows_environment_for_testing(&env_);
#ifndef _WIN32
        // Windows has reg.exe of its own.
        register_program_standin_executable("reg.exe", test_paths::reg_export_tool);
#endif
    }
    ~RegistryMachine() override {
        unregister_program_standin("reg.exe");
        fail_next_process_starts_for_testing(0, 0);
        fs::set_fs_faults_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_registry_for_testing(nullptr);
    }

    // An Uninstall entry with text values; a null value is not written.
    RegistryKey entry(RegistryRoot root, const std::string& key,
                      std::initializer_list<std::pair<const char*, const char*>> values) {
        auto k = create_registry_key(*store_, root, uninstall_path(key));
        EXPECT_EQ(k.error, 0) << key;
        for (const auto& [name, value] : values)
            if (value) {
                EXPECT_EQ(k.value.set_string(name, value), 0);
            }
        return k.value;
    }
    bool key_exists(RegistryRoot root, const std::string& path) {
        return store_->check_key(root, path, RegistryAccess::Read) == 0;
    }
    // A file or folder on drive C ("Apps\\x.exe"); a trailing "\" makes a folder.
    void on_drive_c(const std::string& rel) {
        const std::filesystem::path p = join_windows_subpath(dir_ / "C", rel);
        if (rel.back() == '\\')
            std::filesystem::create_directories(p);
        else
            write_file(p, "MZ");
    }
    std::filesystem::path backups() const {
        return dir_ / "local" / "brenvo" / "safety" / "registry-backups";
    }
    // The program's own request folder, the one the elevated registry-clean mode reads.
    std::filesystem::path requests() const {
        return dir_ / "local" / "brenvo" / "safety" / "startup-requests";
    }

    TempDir dir_;
    std::optional<test::ScopedEnvironmentVariable> xdg_;  // Linux: the store file's folder
    std::atomic<bool> elevated_{true};
    std::unique_ptr<MachineRegistry> store_;
    KnownFolderTable folders_;
    WindowsEnvironment env_;
};

// ---- The scan ----------------------------------------------------------

class RegistryScan : public RegistryMachine {};

TEST_F(RegistryScan, DecisionTable) {
    on_drive_c("Apps\\Present\\");
    on_drive_c("Apps\\Present\\uninst.exe");
    on_drive_c("Windows\\System32\\MsiExec.exe");
    on_drive_c("Tools\\helper.exe");
    on_drive_c("Quoted Tools\\qt.exe");
    on_drive_c("Locked\\App\\");
    write_file(dir_ / "cwd" / "cwdtool.exe", "MZ");
    write_file(dir_ / "cwd" / "relative" / "bin" / "rel.exe", "MZ");
    fs::FsFaults faults;
    faults.unreadable.insert((dir_ / "C" / "Locked" / "App").string());
    fs::set_fs_faults_for_testing(&faults);

    const char* gone = "C:\\Apps\\Gone";
    const char* gone_exe = "C:\\Apps\\Gone\\unins000.exe /S";
    const char* present_exe = "\"C:\\Apps\\Present\\uninst.exe\" /x";
    struct Case {
        const char* key;
        const char* name;
        const char* location;
        const char* quiet;
        const char* uninstall;
        bool reported;
    } cases[] = {
        // install folder: not recorded / empty / present / gone
        {"NoLocation", "c01", nullptr, nullptr, gone_exe, false},
        {"EmptyLocation", "c02", "  ", nullptr, gone_exe, false},
        {"PresentLocation", "c03", "C:\\Apps\\Present\\", nullptr, gone_exe, false},
        {"BothGone", "c04", gone, nullptr, gone_exe, true},
        {"UninstallerPresent", "c05", gone, nullptr, present_exe, false},
        // an uninstaller that names no program
        {"BlankUninstaller", "c06", gone, nullptr, "   ", true},
        {"NoUninstaller", "c07", gone, nullptr, nullptr, true},
        // programs without a folder: the system search path, never the working folder
        {"Msi", "c08", gone, nullptr, "MsiExec.exe /X{11111111-2222-3333-4444-555555555555}", false},
        {"MsiWithoutExtension", "c09", gone, nullptr, "MsiExec /X{11111111-2222-3333-4444-555555555555}",
         false},
        {"OnPath", "c10", gone, nullptr, "helper.exe --uninstall", false},
        {"OnQuotedPathEntry", "c11", gone, nullptr, "qt.exe /u", false},
        {"OnlyInWorkingFolder", "c12", gone, nullptr, "cwdtool.exe /u", true},
        {"RelativePathEntry", "c13", gone, nullptr, "rel.exe /u", true},
        // the install folder's own forms
        {"QuotedLocation", "c14", "\"C:\\Apps\\Present\"", nullptr, gone_exe, false},
        {"QuotedGoneLocation", "c15", "\"C:\\Apps\\Gone\"", nullptr, gone_exe, true},
        {"ExpandedLocation", "c16", "%AppsRoot%\\Present", nullptr, gone_exe, false},
        {"UnknownDrive", "c17", "D:\\App", nullptr, gone_exe, true},
        {"UnreadableLocation", "c18", "C:\\Locked\\App", nullptr, gone_exe, false},
        // the quiet uninstaller counts before the plain one
        {"QuietGone", "c19", gone, "C:\\Apps\\Gone\\q.exe /quiet", present_exe, true},
        {"QuietPresent", "c20", gone, "C:\\Apps\\Present\\uninst.exe /quiet", gone_exe, false},
        {"ExpandedUninstaller", "c21", gone, nullptr, "%AppsRoot%\\Present\\uninst.exe", false},
        // no name, no finding
        {"BlankName", "   ", gone, nullptr, gone_exe, false},
        {"NoName", nullptr, gone, nullptr, gone_exe, false},
    };
    for (const auto& c : cases)
        entry(RegistryRoot::Hkcu, c.key,
              {{"DisplayName", c.name},
               {"InstallLocation", c.location},
               {"QuietUninstallString", c.quiet},
               {"UninstallString", c.uninstall}});

    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_ / "cwd");
    RegistryScanOutcome out = scan_invalid_uninstall_entries({}, nullptr);
    std::filesystem::current_path(cwd);

    ASSERT_TRUE(out.ok()) << out.error;
    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (c.reported) expected.push_back(c.key);
    std::vector<std::string> found;
    for (const auto& e : out.items) {
        found.push_back(e.registry_subkey.substr(kUninstall.size() + 1));
        EXPECT_EQ(e.registry_root, "HKCU");
        EXPECT_EQ(e.reason, "安装目录与卸载程序均不存在");
        EXPECT_EQ(e.registry_subkey, uninstall_path(found.back()));
    }
    EXPECT_EQ(found, expected);
    ASSERT_FALSE(out.items.empty());
    EXPECT_EQ(out.items[0].name, "c04");
}

TEST_F(RegistryScan, OrderByNameThenRootAndProgressPerRoot) {
    const std::initializer_list<std::pair<const char*, const char*>> gone = {
        {"InstallLocation", "C:\\Gone"}, {"UninstallString", "C:\\Gone\\u.exe"}};
    auto named = [&](RegistryRoot root, const char* key, const char* name) {
        entry(root, key, gone).set_string("DisplayName", name);
    };
    named(RegistryRoot::Hklm64, "Same", "Same Program");
    named(RegistryRoot::Hklm32, "Same", "Same Program");
    named(RegistryRoot::Hkcu, "Same", "Same Program");
    named(RegistryRoot::Hklm64, "z-first", "alpha");
    named(RegistryRoot::Hkcu, "b", "Beta");
    named(RegistryRoot::Hklm32, "a", "beta");  // equal names in lower case: by root text
    std::vector<std::pair<std::uint64_t, std::string>> reports;
    RegistryScanOutcome out = scan_invalid_uninstall_entries(
        [&](std::uint64_t done, std::string_view label) { reports.emplace_back(done, std::string(label)); },
        nullptr);
    ASSERT_TRUE(out.ok());
    std::vector<std::string> order;
    for (const auto& e : out.items) order.push_back(e.name + "@" + e.registry_root);
    EXPECT_THAT(order, ElementsAre("alpha@HKLM64", "Beta@HKCU", "beta@HKLM32", "Same Program@HKCU",
                                   "Same Program@HKLM32", "Same Program@HKLM64"));
    using R = std::pair<std::uint64_t, std::string>;
    EXPECT_THAT(reports, ElementsAre(R{0, "正在准备扫描注册表..."}, R{0, "HKEY_LOCAL_MACHINE"},
                                     R{1, "HKEY_LOCAL_MACHINE"}, R{1, "HKEY_LOCAL_MACHINE"},
                                     R{2, "HKEY_LOCAL_MACHINE"}, R{2, "HKEY_CURRENT_USER"},
                                     R{3, "HKEY_CURRENT_USER"}, R{3, "正在汇总注册表扫描结果..."}));

    // A root without an Uninstall key gives nothing and still counts its step.
    ASSERT_EQ(store_->delete_tree(RegistryRoot::Hklm32, kUninstall), 0);
    reports.clear();
    out = scan_invalid_uninstall_entries(
        [&](std::uint64_t done, std::string_view label) { reports.emplace_back(done, std::string(label)); },
        nullptr);
    EXPECT_EQ(out.items.size(), 4u);
    EXPECT_EQ(reports.size(), 8u);
}

TEST_F(RegistryScan, StopsWhenTheTokenIsSet) {
    entry(RegistryRoot::Hkcu, "App", {{"DisplayName", "App"}, {"InstallLocation", "C:\\Gone"}});
    CancelToken token;
    RegistryScanOutcome out = scan_invalid_uninstall_entries(
        [&](std::uint64_t done, std::string_view) {
            if (done == 2) token.cancel();
        },
        &token);
    EXPECT_EQ(out.error, "扫描已取消");
    EXPECT_TRUE(out.items.empty());
}

// ---- clean_registry_keys -----------------------------------------------

class RegistryKeyClean : public RegistryMachine {};

TEST_F(RegistryKeyClean, OnlyTheLastNameUnderUninstallIsTouched) {
    ASSERT_EQ(create_registry_key(*store_, RegistryRoot::Hkcu, "Software\\Vendor\\Victim").error, 0);
    entry(RegistryRoot::Hkcu, "Victim", {{"DisplayName", "Victim"}});
    auto sub = create_registry_key(*store_, RegistryRoot::Hkcu, uninstall_path("Victim\\Child"));
    ASSERT_EQ(sub.value.set_dword("v", 7), 0);

    RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", "Software\\Vendor\\Victim");
    EXPECT_EQ(r.kind, Kind::Deleted) << r.error;
    EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, "Software\\Vendor\\Victim"));
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("Victim")));
    auto files = files_below(backups());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path().filename().string().size(), 17u);  // the compact time stamp
    const std::string text = utf16_file_text(files[0]);
    EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\" + uninstall_path("Victim") +
                                "]\r\n\"DisplayName\"=\"Victim\""));
    EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\" + uninstall_path("Victim\\Child") +
                                "]\r\n\"v\"=dword:00000007"));
}

// The backup's name comes from the key's name as UTF-8, whatever the
// system's narrow code page: 示例程序App keeps "App" and hashes its own
// bytes (e7 a4 ba e4 be 8b e7 a8 8b e5 ba 8f 41 70 70), whose SHA-256 begins
// ecc7524eba83.
TEST_F(RegistryKeyClean, ABackupOfAKeyNamedOutsideAsciiIsNamedFromItsUtf8Text) {
    entry(RegistryRoot::Hkcu, "示例程序App", {{"DisplayName", "示例程序"}});
    RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", uninstall_path("示例程序App"));
    EXPECT_EQ(r.kind, Kind::Deleted) << r.error;
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("示例程序App")));
    auto files = files_below(backups());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(path_to_utf8(files[0].filename()), "HKCU-App-ecc7524eba83.reg");
    EXPECT_THAT(utf16_file_text(files[0]), HasSubstr("\"DisplayName\"=\"示例程序\""));
}

TEST_F(RegistryKeyClean, BlankAndMissingKeysAreSkippedWithoutBackup) {
    for (const char* subkey : {"", "   ", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\",
                               "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ ",
                               "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nope"}) {
        ASSERT_EQ(create_registry_key(*store_, RegistryRoot::Hkcu, kUninstall).error, 0);
        RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", subkey);
        EXPECT_EQ(r.kind, Kind::Skipped) << "[" << subkey << "] " << r.error;
    }
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

TEST_F(RegistryKeyClean, MachineKeysNeedElevationAndUnknownRootsFail) {
    entry(RegistryRoot::Hklm64, "App", {{"DisplayName", "App"}});
    elevated_ = false;
    RegistryKeyCleanOutcome r = clean_registry_keys("HKLM64", uninstall_path("App"));
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_EQ(r.error, os_error_text(oserr::kAccessDenied));
    EXPECT_THAT(r.error, HasSubstr("(os error 5)"));
    EXPECT_TRUE(key_exists(RegistryRoot::Hklm64, uninstall_path("App")));
    EXPECT_FALSE(std::filesystem::exists(backups()));

    for (const char* root : {"HKLM", "hkcu", "HKEY_CLASSES_ROOT"}) {
        r = clean_registry_keys(root, uninstall_path("App"));
        EXPECT_EQ(r.kind, Kind::Failed);
        EXPECT_EQ(r.error, std::string("未知注册表根：") + root);
    }
}

TEST_F(RegistryKeyClean, AFailedExportKeepsTheKey) {
    entry(RegistryRoot::Hkcu, "App", {{"DisplayName", "App"}});
    const std::string full = "HKEY_CURRENT_USER\\" + uninstall_path("App");
    struct Case {
        std::function<ProcessResult(const std::vector<std::string>&)> tool;
        std::string error;
    } cases[] = {
        {[](const auto&) {
             return ProcessResult{"", "  错误: 磁盘已满\r\n", 1};
         },
         "注册表备份失败：错误: 磁盘已满"},
        {[](const auto&) {
             return ProcessResult{"", "", 5};
         },
         "注册表备份失败：" + full},
        // Success claimed, no file left behind.
        {[](const auto&) {
             return ProcessResult{"操作成功完成。", "", 0};
         },
         "注册表备份失败：未写入备份文件 "},
        // An empty file is no backup either.
        {[](const std::vector<std::string>& args) {
             write_file(path_from_utf8(args.at(2)), "");
             return ProcessResult{"", "", 0};
         },
         "注册表备份失败：未写入备份文件 "},
    };
    for (const auto& c : cases) {
        register_program_standin("reg.exe", c.tool);
        RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", uninstall_path("App"));
        EXPECT_EQ(r.kind, Kind::Failed);
        EXPECT_THAT(r.error, StartsWith(c.error));
        EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, uninstall_path("App")));
    }
    fail_next_process_starts_for_testing(oserr::kFileNotFound, 1);
    RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", uninstall_path("App"));
    EXPECT_EQ(r.error, os_error_text(oserr::kFileNotFound));
    EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, uninstall_path("App")));
}

TEST_F(RegistryKeyClean, ArgumentsViewsAndTheBackupName) {
    entry(RegistryRoot::Hklm64, "{A1B2}", {{"DisplayName", "64-bit"}});
    entry(RegistryRoot::Hklm32, "{A1B2}", {{"DisplayName", "32-bit"}});
    std::vector<std::vector<std::string>> calls;
    register_program_standin("reg.exe", [&](const std::vector<std::string>& args) {
        calls.push_back(args);
        ProcessStart start{reg_tool(), args, {}, {}};
        return std::get<ProcessResult>(run_process(start));
    });

    EXPECT_EQ(clean_registry_keys("HKLM32", uninstall_path("{A1B2}")).kind, Kind::Deleted);
    EXPECT_FALSE(key_exists(RegistryRoot::Hklm32, uninstall_path("{A1B2}")));
    EXPECT_TRUE(key_exists(RegistryRoot::Hklm64, uninstall_path("{A1B2}")));
    ASSERT_EQ(calls.size(), 1u);
    // The 32-bit view's key by its name in the 64-bit view, which its backup
    // then names too.
    const std::string full =
        "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\"
        "Uninstall\\{A1B2}";
    ASSERT_EQ(calls[0].size(), 5u);
    EXPECT_EQ(calls[0][0], "export");
    EXPECT_EQ(calls[0][1], full);
    EXPECT_EQ(path_from_utf8(calls[0][2]).filename(), "HKLM32-A1B2-3c682052191b.reg");
    EXPECT_EQ(calls[0][3], "/y");
    EXPECT_EQ(calls[0][4], "/reg:64");
    EXPECT_THAT(utf16_file_text(path_from_utf8(calls[0][2])),
                HasSubstr("WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A1B2}]\r\n"
                          "\"DisplayName\"=\"32-bit\""));

    EXPECT_EQ(clean_registry_keys("HKEY_LOCAL_MACHINE", uninstall_path("{A1B2}")).kind, Kind::Deleted);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(path_from_utf8(calls[1][2]).filename(), "HKEY_LOCAL_MACHINE-A1B2-3c682052191b.reg");
    EXPECT_EQ(calls[1].back(), "/reg:64");
    EXPECT_THAT(utf16_file_text(path_from_utf8(calls[1][2])), HasSubstr("\"DisplayName\"=\"64-bit\""));

    entry(RegistryRoot::Hkcu, "{A1B2}", {});
    EXPECT_EQ(clean_registry_keys("HKEY_CURRENT_USER", uninstall_path("{A1B2}")).kind, Kind::Deleted);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].size(), 4u);  // no view switch for the user's hive
    EXPECT_EQ(calls[2][1], "HKEY_CURRENT_USER\\" + uninstall_path("{A1B2}"));
}

// A backup is restored as a user restores it: imported as it is, with no
// view switch (a double click does the same). Each key must come back into
// the view it was deleted from, and only there.
TEST_F(RegistryKeyClean, ABackupImportedAsItIsRestoresTheKeyIntoItsOwnView) {
    // reg.exe reads the registry itself: on Windows the system's, where the
    // fixture keeps a copy of each entry beside the sandbox's.
#ifdef _WIN32
    Registry& system = system_registry();
#else
    Registry& system = *store_;
#endif
    const std::string name = "{Brenvo Restore Test}";
    const RegistryRoot views[] = {RegistryRoot::Hklm64, RegistryRoot::Hklm32, RegistryRoot::Hkcu};
    for (const auto& [root_name, view] :
         {std::pair{"HKLM64", RegistryRoot::Hklm64}, std::pair{"HKLM32", RegistryRoot::Hklm32},
          std::pair{"HKCU", RegistryRoot::Hkcu}}) {
        SCOPED_TRACE(root_name);
        RegistryKey key = entry(view, name, {{"DisplayName", root_name}, {"InstallLocation", "C:\\Gone"}});
        ASSERT_EQ(key.create_subkey("Child").value.set_dword("v", 7), 0);
        ASSERT_EQ(clean_registry_keys(root_name, uninstall_path(name)).kind, Kind::Deleted);
        ASSERT_NE(system.check_key(view, uninstall_path(name), RegistryAccess::Read), 0);
        const std::vector<std::filesystem::path> files = files_below(backups());
        ASSERT_EQ(files.size(), 1u);

        auto outcome = run_process(
            ProcessStart{reg_tool(), {"import", path_to_utf8(files[0])}, {{kElevatedEnvName, "1"}}, {}});
        ASSERT_TRUE(std::holds_alternative<ProcessResult>(outcome));
        const ProcessResult& imported = std::get<ProcessResult>(outcome);
        EXPECT_EQ(imported.exit_code, 0u) << imported.stdout_bytes << imported.stderr_bytes;
        for (RegistryRoot v : views) {
            const bool restored = system.check_key(v, uninstall_path(name), RegistryAccess::Read) == 0;
            EXPECT_EQ(restored, v == view) << "in " << registry_root_label(v);
            if (!restored) continue;
            EXPECT_EQ(system.query_value(v, uninstall_path(name), "DisplayName").value.data,
                      reg_sz_data(root_name));
            EXPECT_EQ(system.query_value(v, uninstall_path(name + "\\Child"), "v").value.data,
                      reg_dword_data(7));
        }
        for (RegistryRoot v : views) system.delete_tree(v, uninstall_path(name));
        std::filesystem::remove_all(backups());
    }
}

// Records, at the moment a key is deleted, which backup files exist.
class ObservingRegistry : public Registry {
public:
    explicit ObservingRegistry(Registry& inner) : inner_(inner) {}
    std::function<void()> before_delete_tree;
    int check_key(RegistryRoot r, std::string_view p, RegistryAccess a) override {
        return inner_.check_key(r, p, a);
    }
    int create_key(RegistryRoot r, std::string_view p, bool* c) override {
        return inner_.create_key(r, p, c);
    }
    int delete_key(RegistryRoot r, std::string_view p) override { return inner_.delete_key(r, p); }
    int delete_tree(RegistryRoot r, std::string_view p) override {
        if (before_delete_tree) before_delete_tree();
        return inner_.delete_tree(r, p);
    }
    RegResult<RegistryValue> query_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return inner_.query_value(r, p, n);
    }
    int set_value(RegistryRoot r, std::string_view p, std::string_view n, std::uint32_t t,
                  const std::vector<std::uint8_t>& d) override {
        return inner_.set_value(r, p, n, t, d);
    }
    int delete_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return inner_.delete_value(r, p, n);
    }
    RegResult<std::string> enum_subkey(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return inner_.enum_subkey(r, p, i);
    }
    RegResult<RegistryValue> enum_value(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return inner_.enum_value(r, p, i);
    }
    RegResult<RegistryKeyInfo> query_info(RegistryRoot r, std::string_view p) override {
        return inner_.query_info(r, p);
    }
    RegResult<RegistryTree> read_tree(RegistryRoot r, std::string_view p) override {
        return inner_.read_tree(r, p);
    }

private:
    Registry& inner_;
};

TEST_F(RegistryKeyClean, TheBackupIsCompleteBeforeTheKeyGoes) {
    entry(RegistryRoot::Hkcu, "App", {{"DisplayName", "App"}, {"UninstallString", "C:\\App\\u.exe"}});
    ObservingRegistry observed(*store_);
    set_registry_for_testing(&observed);
    std::vector<std::string> backups_at_delete;
    observed.before_delete_tree = [&] {
        for (const auto& f : files_below(backups())) backups_at_delete.push_back(utf16_file_text(f));
    };
    EXPECT_EQ(clean_registry_keys("HKCU", uninstall_path("App")).kind, Kind::Deleted);
    ASSERT_EQ(backups_at_delete.size(), 1u);
    EXPECT_EQ(backups_at_delete[0],
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + uninstall_path("App") +
                  "]\r\n\"DisplayName\"=\"App\"\r\n\"UninstallString\"=\"C:\\\\App\\\\u.exe\"\r\n\r\n");
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("App")));

    // A deletion that fails leaves both the key and its backup.
    entry(RegistryRoot::Hkcu, "Held", {{"DisplayName", "Held"}});
    observed.before_delete_tree = [&] {
        store_->fail_next_operations(RegistryRoot::Hkcu, uninstall_path("Held"), 5);
    };
    RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", uninstall_path("Held"));
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_EQ(r.error, os_error_text(oserr::kAccessDenied));
    EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, uninstall_path("Held")));
    EXPECT_EQ(files_below(backups()).size(), 2u);
    set_registry_for_testing(store_.get());
}

// ---- The export tool ---------------------------------------------------

class RegExportTool : public RegistryMachine {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "these check this machine's stand-in for reg.exe "
                        "(src/stand_in_programs/reg_export.cpp); Windows "
                        "runs its own reg.exe, which the clean cases above export with";
#endif
    }
    // An administrator's run with `elevated`, else a standard user's.
    ProcessResult reg(std::vector<std::string> args, bool elevated = false) {
        auto outcome = run_process(
            ProcessStart{"reg.exe", std::move(args), {{kElevatedEnvName, elevated ? "1" : "0"}}, {}});
        EXPECT_TRUE(std::holds_alternative<ProcessResult>(outcome));
        return std::get<ProcessResult>(outcome);
    }
};

TEST_F(RegExportTool, EveryValueTypeMatchesTheReferenceFile) {
    auto key = create_registry_key(*store_, RegistryRoot::Hkcu, "Software\\Brenvo Test\\Export").value;
    ASSERT_EQ(key.set_string("", "默认值 \"引号\" \\反斜杠"), 0);
    ASSERT_EQ(key.set_string("Name \"quoted\" \\ back", "plain"), 0);
    ASSERT_EQ(key.set_string("Empty", ""), 0);
    ASSERT_EQ(key.set_dword("Count", 123456), 0);
    ASSERT_EQ(key.set_value("Big", regtype::kQword, reg_qword_data(0x0123456789abcdefULL)), 0);
    ASSERT_EQ(key.set_value("Path", regtype::kExpandSz, reg_sz_data("%SystemRoot%\\x")), 0);
    ASSERT_EQ(key.set_value("Lines", regtype::kMultiSz, reg_multi_sz_data({"一", "two"})), 0);
    std::vector<std::uint8_t> blob;
    for (int i = 0; i < 40; ++i) blob.push_back(static_cast<std::uint8_t>(i));
    ASSERT_EQ(key.set_value("Blob", regtype::kBinary, blob), 0);
    ASSERT_EQ(key.set_value("EmptyBlob", regtype::kBinary, {}), 0);
    ASSERT_EQ(key.set_value("None", regtype::kNone, {}), 0);
    ASSERT_EQ(key.set_value("BigEndian", regtype::kDwordBigEndian, {0, 0, 0, 0x2a}), 0);
    ASSERT_EQ(key.set_value("Multiline", regtype::kSz, reg_sz_data("a\r\nb")), 0);
    ASSERT_EQ(key.create_subkey("b-sub").error, 0);
    ASSERT_EQ(key.create_subkey("A-Sub").value.set_dword("x", 1), 0);
    ASSERT_EQ(key.create_subkey("A-Sub\\Deep").value.set_string("", "深"), 0);

    const auto out = dir_ / "out" / "export.reg";
    std::filesystem::create_directories(out.parent_path());
    ProcessResult r = reg({"export", "HKCU\\Software\\Brenvo Test\\Export", out.string(), "/y"});
    EXPECT_EQ(r.exit_code, 0u) << r.stderr_bytes;
    EXPECT_EQ(r.stdout_bytes, "操作成功完成。\n");
    const std::string reference = std::string(test_paths::fixtures_dir) + "/every_value_type.reg";
    EXPECT_EQ(utf16_file_text(out), utf16_file_text(reference));
    EXPECT_EQ(read_file(out), read_file(reference));
}

TEST_F(RegExportTool, FailuresLeaveTheFileAlone) {
    ASSERT_EQ(create_registry_key(*store_, RegistryRoot::Hklm32, "Software\\Only32").value.set_dword("v", 3),
              0);
    const auto out = dir_ / "backup.reg";
    write_file(out, "earlier backup");
    // Larger than any .reg file an import reads (1 GiB), and not read:
    // sparse, it takes no disk.
    const auto huge = dir_ / "huge.reg";
    write_file(huge, "");
#ifndef _WIN32
    ASSERT_EQ(::truncate(huge.c_str(), (1ll << 30) + 1), 0);
#endif
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"import", huge.string()},
         "错误: 无法打开 " + huge.string() + "：文件或目录损坏且无法读取。 (os error 1392)\n"},
        {{"export", "HKCU\\Software\\Missing", out.string(), "/y"}, "错误: 系统找不到指定的注册表项或值。\n"},
        {{"export", "HKLM\\Software\\Only32", out.string(), "/y"}, "错误: 系统找不到指定的注册表项或值。\n"},
        {{"export", "HKLM\\Software\\Only32", out.string(), "/reg:32"},
         "错误: 文件已存在，未指定 /y 时不覆盖。\n"},
        {{"export", "HKCR\\x", out.string(), "/y"}, "错误: 无效项名。\n"},
        {{"export", "HKCU\\Software"}, "错误: 无效语法。\n键入 \"REG EXPORT /?\" 了解用法信息。\n"},
        {{"import", out.string()}, "错误: 无法导入 " + out.string() + "：第 1 行：不是注册表文件\n"},
        {{"import"}, "错误: 无效语法。\n键入 \"REG IMPORT /?\" 了解用法信息。\n"},
        {{"export", "HKLM\\Software\\Only32", out.string(), "/y", "/reg:32", "/reg:64"},
         "错误: 无效语法。\n键入 \"REG EXPORT /?\" 了解用法信息。\n"},
    };
    for (const auto& c : cases) {
        ProcessResult r = reg(c.args);
        EXPECT_EQ(r.exit_code, 1u) << c.args[1];
        EXPECT_EQ(r.stderr_bytes, c.err) << c.args[1];
        EXPECT_EQ(read_file(out), "earlier backup");
    }
    // The 32-bit view only with its switch; then the file is replaced.
    ProcessResult r = reg({"EXPORT", "hkey_local_machine\\software\\only32", out.string(), "/Y", "/REG:32"});
    EXPECT_EQ(r.exit_code, 0u) << r.stderr_bytes;
    EXPECT_THAT(utf16_file_text(out),
                HasSubstr("[HKEY_LOCAL_MACHINE\\Software\\Only32]\r\n\"v\"=dword:00000003"));
    // A folder that does not exist is the system's error, not a missing key.
    r = reg({"export", "HKLM\\Software\\Only32", (dir_ / "no" / "such" / "x.reg").string(), "/y", "/reg:32"});
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_THAT(r.stderr_bytes, HasSubstr("(os error"));
    EXPECT_TRUE(files_below(dir_ / "no").empty());
}

// The keys of an export, each with its value lines sorted: two exports that
// differ only in the order of values read the same.
std::vector<std::string> keys_modulo_value_order(const std::string& text) {
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::string head;
    auto flush = [&] {
        if (head.empty()) return;
        std::sort(values.begin(), values.end());
        std::string key = head;
        for (const auto& v : values) key += "\n" + v;
        keys.push_back(key);
        values.clear();
    };
    std::size_t start = 0;
    std::string value;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        if (!line.empty() && line.front() == '[') {
            flush();
            head = line;
        } else if (!line.empty()) {
            value += line;  // a wrapped value stays one entry with its breaks
            if (line.back() != '\\') {
                values.push_back(value);
                value.clear();
            } else {
                value += "\n";
            }
        }
    }
    flush();
    return keys;
}

TEST_F(RegExportTool, FixtureFilesRoundTripThroughImportAndExport) {
    std::vector<std::filesystem::path> fixtures;
    for (const auto& e : std::filesystem::recursive_directory_iterator(test_paths::fixtures_dir))
        if (e.path().extension() == ".reg") fixtures.push_back(e.path());
    ASSERT_FALSE(fixtures.empty());
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.string());
        const std::string reference = utf16_file_text(fixture);
        // The export names its top key first.
        const std::size_t open = reference.find('[');
        const std::string top = reference.substr(open + 1, reference.find(']', open) - open - 1);
        ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, ""), 0);
        ProcessResult r = reg({"import", fixture.string()}, true);  // a file may hold machine keys
        ASSERT_EQ(r.exit_code, 0u) << r.stderr_bytes;
        EXPECT_EQ(r.stdout_bytes, "操作成功完成。\n");
        const auto out = dir_ / "round-trip.reg";
        r = reg({"export", top, out.string(), "/y"});
        ASSERT_EQ(r.exit_code, 0u) << r.stderr_bytes;
        EXPECT_EQ(keys_modulo_value_order(utf16_file_text(out)), keys_modulo_value_order(reference));
    }
}

TEST_F(RegExportTool, ImportReadsEveryEncodingAndDeletionAndWritesNothingForABadLine) {
    auto utf16 = [](const std::string& text) {
        std::vector<std::uint8_t> b = utf8_to_utf16le_bytes(text, false);
        return std::string("\xFF\xFE") + std::string(b.begin(), b.end());
    };
    const std::string body5 =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Imp]\r\n"
        "\"名称\"=\"值 \\\"q\\\" \\\\ x\"\r\n"
        "; a comment\r\n"
        "\"Count\"=dword:2a\r\n"
        "\"Path\"=hex(2):25,00,41,00,25,00,\\\r\n"
        "  00,00\r\n"
        "\"Gone\"=-\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Imp\\Old]\r\n"
        "\"ignored\"=\"after a deletion\"\r\n";
    // REGEDIT4 in the ANSI code page (GBK: "名称" is c3 fb b3 c6, "中" d6 d0),
    // its text hex data in single bytes.
    const std::string ansi4 =
        "REGEDIT4\n\n[HKCU\\Software\\Imp]\n\"\xC3\xFB\xB3\xC6\"=\"\xD6\xD0\"\n\"Path\"=hex(2):25,41,25,00\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::string name_text;  // what "名称" holds afterwards
    } cases[] = {
        {"UTF-16LE", utf16(body5), "值 \"q\" \\ x"},
        {"UTF-8", body5, "值 \"q\" \\ x"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + body5, "值 \"q\" \\ x"},
        {"REGEDIT4, ANSI", ansi4, "中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, ""), 0);
        auto key = create_registry_key(*store_, RegistryRoot::Hkcu, "Software\\Imp").value;
        ASSERT_EQ(key.set_string("Gone", "x"), 0);
        ASSERT_EQ(key.create_subkey("Old\\Deeper").error, 0);
        write_file(dir_ / "in.reg", c.bytes);
        ProcessResult r = reg({"IMPORT", (dir_ / "in.reg").string()});
        ASSERT_EQ(r.exit_code, 0u) << r.stderr_bytes;
        auto text = store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "名称");
        ASSERT_EQ(text.error, 0);
        EXPECT_EQ(text.value.type, regtype::kSz);
        EXPECT_EQ(text.value.data, reg_sz_data(c.name_text));
        auto path = store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "Path");
        ASSERT_EQ(path.error, 0);
        EXPECT_EQ(path.value.type, regtype::kExpandSz);
        EXPECT_EQ(path.value.data, reg_sz_data("%A%"));
        if (std::string(c.what) != "REGEDIT4, ANSI") {
            auto count = store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "Count");
            EXPECT_EQ(count.value.data, reg_dword_data(42));
            EXPECT_EQ(store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "Gone").error,
                      oserr::kFileNotFound);
            EXPECT_EQ(store_->check_key(RegistryRoot::Hkcu, "Software\\Imp\\Old", RegistryAccess::Read),
                      oserr::kFileNotFound);
            EXPECT_EQ(store_->query_value(RegistryRoot::Hkcu, "Software\\Imp", "ignored").error,
                      oserr::kFileNotFound);
        }
    }

    // One bad line anywhere: nothing of the file is written.
    ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, ""), 0);
    const std::pair<std::string, std::string> bad[] = {
        {"\"Count\"=dword:123456789\r\n", "第 4 行：dword 值应为 1 到 8 位十六进制数"},
        {"\"Blob\"=hex:0g\r\n", "第 4 行：十六进制数据无效"},
        {"\"Open=\"x\r\n", "第 4 行：值名后缺少等号"},
        {"[HKEY_CLASSES_ROOT\\x]\r\n", "第 4 行：无效项名：HKEY_CLASSES_ROOT\\x"},
    };
    for (const auto& [line, why] : bad) {
        write_file(dir_ / "bad.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\Software\\Half]\r\n" + line);
        ProcessResult r = reg({"import", (dir_ / "bad.reg").string()});
        EXPECT_EQ(r.exit_code, 1u) << line;
        EXPECT_EQ(r.stderr_bytes, "错误: 无法导入 " + (dir_ / "bad.reg").string() + "：" + why + "\n");
        EXPECT_EQ(store_->check_key(RegistryRoot::Hkcu, "Software\\Half", RegistryAccess::Read),
                  oserr::kFileNotFound)
            << line;
    }
    // The machine's keys take changes only from an elevated process.
    write_file(
        dir_ / "machine.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\M]\r\n\"v\"=\"1\"\r\n");
    ProcessResult r = reg({"import", (dir_ / "machine.reg").string(), "/reg:32"});
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_THAT(r.stderr_bytes, HasSubstr("拒绝访问。"));
    r = reg({"import", (dir_ / "machine.reg").string(), "/reg:32"}, true);
    EXPECT_EQ(r.exit_code, 0u) << r.stderr_bytes;
    EXPECT_EQ(store_->query_value(RegistryRoot::Hklm32, "Software\\M", "v").value.data, reg_sz_data("1"));
    EXPECT_EQ(store_->check_key(RegistryRoot::Hklm64, "Software\\M", RegistryAccess::Read),
              oserr::kFileNotFound);
}

// ---- The elevated registry-clean mode, through the program -------------

TEST_F(RegistryKeyClean, ElevatedHelperCleansAFixtureKeyWithItsBackup) {
#ifdef _WIN32
    GTEST_SKIP() << "the brenvo program is built on Qt, which this Windows build does not have; the helper "
                    "also shares this machine's registry file through XDG_DATA_HOME";
#else
    const auto exe = std::filesystem::path(test_paths::reg_export_tool).parent_path() / "brenvo";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the brenvo executable is not built";
    entry(RegistryRoot::Hklm64, "Gone App", {{"DisplayName", "Gone App"}, {"InstallLocation", "C:\\Gone"}});
    ASSERT_EQ(create_registry_key(*store_, RegistryRoot::Hkcu, kUninstall).error, 0);
    const nlohmann::json request = nlohmann::json::array({{{"name", "Gone App"},
                                                           {"registry_root", "HKLM64"},
                                                           {"registry_subkey", uninstall_path("Gone App")},
                                                           {"reason", "安装目录与卸载程序均不存在"}},
                                                          {{"name", "x"},
                                                           {"registry_root", "HKCU"},
                                                           {"registry_subkey", uninstall_path("Never There")},
                                                           {"reason", ""}}});
    // The helper finds the store, its data root and its request folder from its own environment.
    const auto helper_request = dir_ / "data" / "brenvo" / "safety" / "startup-requests" / "req.json";
    write_file(helper_request, request.dump());
    const std::vector<std::pair<std::string, std::string>> env = {{"XDG_DATA_HOME", (dir_ / "data").string()},
                                                                  {"BRENVO_ELEVATED", "0"}};
    const auto helper_backups = dir_ / "data" / "brenvo" / "safety" / "registry-backups";
    auto run = [&](const char* elevated) {
        auto e = env;
        e[1].second = elevated;
        auto outcome = run_process(ProcessStart{
            exe.string(),
            {"--brenvo-elevated-registry-clean", helper_request.string(), (dir_ / "res" / "r.json").string()},
            e,
            {}});
        EXPECT_TRUE(std::holds_alternative<ProcessResult>(outcome));
        return std::get<ProcessResult>(outcome).exit_code;
    };

    // Without the rights the per-machine key stays, named with the system's reason.
    EXPECT_EQ(run("0"), 1u);
    nlohmann::ordered_json denied;
    denied["success"] = false;
    denied["message"] =
        "清理失败 1 个：HKLM64\\" + uninstall_path("Gone App") + "：" + os_error_text(oserr::kAccessDenied);
    EXPECT_EQ(read_file(dir_ / "res" / "r.json"), denied.dump());
    EXPECT_TRUE(key_exists(RegistryRoot::Hklm64, uninstall_path("Gone App")));
    EXPECT_TRUE(files_below(helper_backups).empty());

    EXPECT_EQ(run("1"), 0u);
    EXPECT_EQ(read_file(dir_ / "res" / "r.json"),
              "{\"success\":true,\"message\":\"已清理 1 个注册表项，跳过 1 个，失败 0 个\"}");
    EXPECT_FALSE(key_exists(RegistryRoot::Hklm64, uninstall_path("Gone App")));
    auto files = files_below(helper_backups);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().substr(0, 16), "HKLM64-Gone_App-");
    EXPECT_EQ(utf16_file_text(files[0]),
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" +
                  uninstall_path("Gone App") +
                  "]\r\n\"DisplayName\"=\"Gone App\"\r\n\"InstallLocation\"=\"C:\\\\Gone\"\r\n\r\n");
#endif
}

// ---- Through the window's own set-up -----------------------------------

// The clean as the program's window runs it: after the window's set-up, and
// whatever that registers for reg.exe, the backup is the export of the
// system's own reg.exe. On Windows that is the one in the system folder,
// never a program of that name that the search for a bare name finds first:
// here one in the working folder, which is searched before the system's.
TEST_F(RegistryKeyClean, TheCleanAfterTheWindowsSetUpExportsWithTheSystemsRegExe) {
    entry(RegistryRoot::Hkcu, "Gone Tool",
          {{"DisplayName", "Gone Tool"}, {"InstallLocation", "C:\\Apps\\Gone"}});
    const std::filesystem::path old_cwd = std::filesystem::current_path();
#ifdef _WIN32
    std::filesystem::create_directories(dir_ / "work");
    std::filesystem::copy_file(test::test_tool("fake_program"), dir_ / "work" / "reg.exe");
    std::filesystem::current_path(dir_ / "work");
#endif
    ManualEventLoop loop;
    auto window = ui::make_main_window();
    std::deque<std::function<void()>> workers;
    AppSetupInput in;
    in.window = window;
    in.loop = &loop;
    in.start_shortcut_poller = false;
    in.thread_starter = [&](std::function<void()> body, std::string&) {
        workers.push_back(std::move(body));
        return true;
    };
    AppRuntime runtime = app_setup(in);
    auto settle = [&] {
        while (!workers.empty()) {
            auto body = std::move(workers.front());
            workers.pop_front();
            body();
            loop.run_until_idle();
        }
    };
    ui::clean_port(*window).fire_scan_registry();
    settle();
    ASSERT_EQ(ui::clean_port(*window).get_registry_rows().size(), 1u);
    EXPECT_EQ(ui::clean_port(*window).get_registry_rows()[0].name, "Gone Tool");
    ui::clean_port(*window).fire_clean_registry();
    settle();
    std::filesystem::current_path(old_cwd);

    {
        auto state = runtime.backend.state.lock();
        EXPECT_EQ(state->status_text, "已清理 1 个注册表项，跳过 0 个，失败 0 个")
            << state->log.front().message;
    }
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("Gone Tool")));
    auto files = files_below(backups());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(utf16_file_text(files[0]),
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" +
                  uninstall_path("Gone Tool") +
                  "]\r\n\"DisplayName\"=\"Gone Tool\"\r\n\"InstallLocation\"=\"C:\\\\Apps\\\\Gone\"\r\n\r\n");
}

// The elevated registry-clean mode with the operations the program itself
// runs it with: the same export, from the same reg.exe.
TEST_F(RegistryKeyClean, TheElevatedModeExportsWithTheSystemsRegExe) {
    entry(RegistryRoot::Hklm32, "Gone Tool", {{"DisplayName", "Gone Tool"}, {"InstallLocation", "C:\\Gone"}});
    const nlohmann::json request = nlohmann::json::array({{{"name", "Gone Tool"},
                                                           {"registry_root", "HKLM32"},
                                                           {"registry_subkey", uninstall_path("Gone Tool")},
                                                           {"reason", "安装目录与卸载程序均不存在"}}});
    write_file(requests() / "req.json", request.dump());
    const std::optional<int> code =
        run_helper_mode({"--brenvo-elevated-registry-clean", path_to_utf8(requests() / "req.json"),
                         path_to_utf8(dir_ / "r.json")},
                        helper_operations());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(dir_ / "r.json"),
              "{\"success\":true,\"message\":\"已清理 1 个注册表项，跳过 0 个，失败 0 个\"}");
    EXPECT_FALSE(key_exists(RegistryRoot::Hklm32, uninstall_path("Gone Tool")));
    auto files = files_below(backups());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(utf16_file_text(files[0]),
                HasSubstr("[HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                          "Uninstall\\Gone Tool]\r\n\"DisplayName\"=\"Gone Tool\""));
}

// Any program of the user can write the elevated mode's request: it deletes
// only keys its own scan would report, each checked again just before it
// goes. Here one program's folder is there, one entry has no name, one has
// its uninstaller, and one program is installed again while its key's
// backup is being written.
TEST_F(RegistryKeyClean, TheElevatedModeDeletesOnlyKeysItsScanFindsStale) {
    on_drive_c("Apps\\Here\\");
    on_drive_c("Apps\\u.exe");
    entry(RegistryRoot::Hklm64, "Gone", {{"DisplayName", "Gone"}, {"InstallLocation", "C:\\Gone"}});
    entry(RegistryRoot::Hklm64, "Installed",
          {{"DisplayName", "Installed"}, {"InstallLocation", "C:\\Apps\\Here"}});
    entry(RegistryRoot::Hklm64, "Nameless", {{"InstallLocation", "C:\\Gone"}});
    entry(RegistryRoot::Hklm64, "Uninstaller",
          {{"DisplayName", "Uninstaller"},
           {"InstallLocation", "C:\\Gone"},
           {"UninstallString", "C:\\Apps\\u.exe /x"}});
    entry(RegistryRoot::Hklm64, "Returned",
          {{"DisplayName", "Returned"}, {"InstallLocation", "C:\\Apps\\Returned"}});
    register_program_standin("reg.exe", [&](const std::vector<std::string>& args) {
        if (args.size() > 1 && args[1].ends_with("\\Returned")) on_drive_c("Apps\\Returned\\");
        return std::get<ProcessResult>(run_process(ProcessStart{reg_tool(), args, {}, {}}));
    });
    nlohmann::json request = nlohmann::json::array();
    for (const char* key : {"Gone", "Installed", "Nameless", "Uninstaller", "Returned"})
        request.push_back({{"name", key},
                           {"registry_root", "HKLM64"},
                           {"registry_subkey", uninstall_path(key)},
                           {"reason", "安装目录与卸载程序均不存在"}});
    write_file(requests() / "req.json", request.dump());
    const std::optional<int> code =
        run_helper_mode({"--brenvo-elevated-registry-clean", path_to_utf8(requests() / "req.json"),
                         path_to_utf8(requests() / "r.json")},
                        helper_operations());
    EXPECT_EQ(code, 0);
    // Each refused key is named with why it stayed.
    const std::string refused = std::string(kRefusedLiveUninstallEntry) + "：";
    std::string why;
    for (auto [key, live] :
         {std::pair{"Installed", "安装目录 C:\\Apps\\Here 仍然存在"}, std::pair{"Nameless", "没有显示名称"},
          std::pair{"Uninstaller", "卸载程序 C:\\Apps\\u.exe 仍然存在"},
          std::pair{"Returned", "安装目录 C:\\Apps\\Returned 仍然存在"}})
        why +=
            std::string(why.empty() ? "：" : "；") + "HKLM64\\" + uninstall_path(key) + "：" + refused + live;
    nlohmann::ordered_json expected;
    expected["success"] = true;
    expected["message"] = "已清理 1 个注册表项，跳过 0 个，失败 4 个" + why;
    EXPECT_EQ(read_file(requests() / "r.json"), expected.dump());
    EXPECT_FALSE(key_exists(RegistryRoot::Hklm64, uninstall_path("Gone")));
    for (const char* key : {"Installed", "Nameless", "Uninstaller", "Returned"})
        EXPECT_TRUE(key_exists(RegistryRoot::Hklm64, uninstall_path(key))) << key;
    // The first three are refused before any backup is made.
    EXPECT_EQ(files_below(backups()).size(), 2u);
    EXPECT_EQ(clean_stale_registry_key("HKLM64", uninstall_path("Installed")).error,
              refused + "安装目录 C:\\Apps\\Here 仍然存在");
    // An entry that records no install folder is never a finding either.
    entry(RegistryRoot::Hklm64, "Nowhere", {{"DisplayName", "Nowhere"}});
    EXPECT_EQ(clean_stale_registry_key("HKLM64", uninstall_path("Nowhere")).error,
              refused + "未记录安装目录");
}

// ---- Handlers ----------------------------------------------------------

class RegistryHandlers : public RegistryMachine {
protected:
    test::BackendHarness h;
    void SetUp() override {
        h.install_handlers();
        for (const char* name : {"Alpha", "Beta"})
            entry(RegistryRoot::Hkcu, name,
                  {{"DisplayName", name},
                   {"InstallLocation", "C:\\Gone"},
                   {"UninstallString", "C:\\Gone\\u.exe"}});
    }
    std::vector<std::string> row_names() {
        std::vector<std::string> out;
        for (const auto& r : h.clean().get_registry_rows()) out.push_back(r.name + (r.selected ? "*" : ""));
        return out;
    }
};

TEST_F(RegistryHandlers, ScanShowsItsStateAndFindings) {
    {
        auto s = h.state();
        s->clean_status_text = "注册表清理完成";
        s->clean_task_progress = 1;
        s->registry_selection.insert("HKCU|x");
    }
    h.clean().fire_scan_registry();
    {
        auto s = h.state();
        EXPECT_EQ(s->cleanup_tool, CleanupTool::Registry);
        EXPECT_TRUE(s->scan_running);
        EXPECT_EQ(s->scan_status_text, "正在准备注册表扫描...");
        EXPECT_EQ(s->status_text, "正在扫描注册表...");
        EXPECT_TRUE(s->registry_selection.empty());
        EXPECT_EQ(s->clean_status_text, "注册表清理完成");  // the clean's texts stay
        EXPECT_EQ(s->clean_task_progress, 1.0f);
        EXPECT_EQ(s->running_tasks, 1u);
    }
    EXPECT_TRUE(h.shell().get_busy());
    h.clean().fire_scan_registry();  // ignored while it runs
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->scan_running);
    EXPECT_TRUE(s->registry_scanned);
    EXPECT_EQ(s->scan_progress, 1.0f);
    EXPECT_EQ(s->scan_status_text, "注册表扫描完成");
    EXPECT_EQ(s->status_text, "已找到 2 个可清理注册表项");
    EXPECT_EQ(s->log.front().message, "已找到 2 个可清理注册表项");
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_THAT(row_names(), ElementsAre("Alpha", "Beta"));
    EXPECT_EQ(h.clean().get_registry_rows()[0].location, "HKCU\\" + uninstall_path("Alpha"));
}

TEST_F(RegistryHandlers, ProgressTexts) {
    h.clean().fire_scan_registry();
    const std::uint64_t id = h.state()->scan_request_id;
    struct Case {
        std::uint64_t done;
        std::string label, text;
        float progress;
    } cases[] = {
        {0, "正在准备扫描注册表...", "正在扫描 正在准备扫描注册表...（1/3)", 0.0f},
        {1, "HKEY_LOCAL_MACHINE", "正在扫描 HKEY_LOCAL_MACHINE（2/3)", 1.0f / 3},
        {2, "HKEY_CURRENT_USER", "正在扫描 HKEY_CURRENT_USER（3/3)", 2.0f / 3},
        {3, "正在汇总注册表扫描结果...", "正在整理扫描结果...", 1.0f},
    };
    for (const auto& c : cases) {
        auto s = h.state();
        apply_registry_scan_progress(*s, *h.window, ProgressReport{id, c.done, 3, c.label});
        EXPECT_EQ(s->scan_status_text, c.text);
        EXPECT_FLOAT_EQ(s->scan_progress, c.progress);
    }
    auto s = h.state();
    apply_registry_scan_progress(*s, *h.window, ProgressReport{id + 1, 1, 3, "stale"});
    EXPECT_EQ(s->scan_status_text, "正在整理扫描结果...");
}

TEST_F(RegistryHandlers, NothingFoundStopAndFailure) {
    ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, kUninstall), 0);
    h.clean().fire_scan_registry();
    h.settle();
    EXPECT_EQ(h.state()->status_text, "未发现可清理的注册表项");

    h.clean().fire_scan_registry();
    h.clean().fire_stop_scan();
    EXPECT_EQ(h.state()->status_text, "注册表扫描已取消");
    h.settle();
    EXPECT_EQ(h.state()->status_text, "注册表扫描已取消");  // the late result is dropped
    EXPECT_EQ(h.state()->running_tasks, 0u);

    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    h.clean().fire_scan_registry();
    auto s = h.state();
    EXPECT_EQ(s->scan_status_text, "注册表扫描失败");
    EXPECT_EQ(s->log.front().message, "注册表扫描失败：" + h.thread_error);
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
}

TEST_F(RegistryHandlers, SelectionAndCleanOfTickedOrAllRows) {
    h.clean().fire_clean_registry();
    EXPECT_EQ(h.state()->status_text, "没有可清理的注册表项");
    EXPECT_EQ(h.state()->log.front().message, "检查到没有可清理的注册表项");
    EXPECT_EQ(h.pending_workers(), 0u);

    h.clean().fire_scan_registry();
    h.settle();
    h.clean().fire_toggle_registry_item(1, true);
    h.clean().fire_toggle_registry_item(2, true);   // outside the list
    h.clean().fire_toggle_registry_item(-1, true);  // outside the list
    EXPECT_THAT(row_names(), ElementsAre("Alpha", "Beta*"));
    h.clean().fire_select_all_registry(true);
    EXPECT_THAT(row_names(), ElementsAre("Alpha*", "Beta*"));
    h.clean().fire_select_all_registry(false);
    h.clean().fire_toggle_registry_item(1, true);

    h.clean().fire_clean_registry();
    {
        auto s = h.state();
        EXPECT_TRUE(s->clean_running);
        EXPECT_EQ(s->clean_status_text, "正在清理注册表...");
        EXPECT_EQ(s->cleanup_tool, CleanupTool::Registry);
    }
    h.settle();
    {
        auto s = h.state();
        EXPECT_FALSE(s->clean_running);
        EXPECT_EQ(s->clean_task_progress, 1.0f);
        EXPECT_EQ(s->clean_status_text, "注册表清理完成");
        EXPECT_EQ(s->status_text, "已清理 1 个注册表项，跳过 0 个，失败 0 个");
        EXPECT_EQ(s->log.front().message, s->status_text);
        EXPECT_TRUE(s->registry_selection.empty());
        EXPECT_EQ(s->running_tasks, 0u);
    }
    EXPECT_THAT(row_names(), ElementsAre("Alpha"));
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("Beta")));
    EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, uninstall_path("Alpha")));

    // Nothing ticked: every listed finding; one that is gone by now is skipped.
    {
        auto s = h.state();
        s->registry_items.push_back({"Ghost", "HKCU", uninstall_path("Ghost"), "安装目录与卸载程序均不存在"});
    }
    h.clean().fire_clean_registry();
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已清理 1 个注册表项，跳过 1 个，失败 0 个");
    EXPECT_TRUE(h.state()->registry_items.empty());
    EXPECT_EQ(files_below(backups()).size(), 2u);
}

TEST_F(RegistryHandlers, ACleanWhereEveryKeyFails) {
    {
        auto s = h.state();
        s->registry_items = {{"A", "HKLM64", uninstall_path("A"), "r"},
                             {"B", "HKLM32", uninstall_path("B"), "r"}};
        s->registry_selection = {"HKLM64|" + uninstall_path("A"), "HKLM32|" + uninstall_path("B")};
    }
    entry(RegistryRoot::Hklm64, "A", {});
    entry(RegistryRoot::Hklm32, "B", {});
    elevated_ = false;
    h.clean().fire_clean_registry();
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->clean_status_text, "注册表清理失败");
    EXPECT_EQ(s->clean_task_progress, 0.0f);
    EXPECT_EQ(s->status_text, "清理注册表失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "清理注册表失败：清理失败 2 个");
    EXPECT_EQ(s->registry_items.size(), 2u);  // a failed run keeps its findings and ticks
    EXPECT_EQ(s->registry_selection.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

TEST_F(RegistryHandlers, CleanProgress) {
    auto s = h.state();
    apply_registry_clean_progress(*s, *h.window, ProgressReport{std::nullopt, 1, 4, "Alpha"});
    EXPECT_FLOAT_EQ(s->clean_task_progress, 0.25f);
    EXPECT_EQ(s->clean_status_text, "Alpha");
    apply_registry_clean_progress(*s, *h.window, ProgressReport{std::nullopt, 0, 0, "清理完成"});
    EXPECT_FLOAT_EQ(s->clean_task_progress, 1.0f);
}

}  // namespace
}  // namespace brenvo
