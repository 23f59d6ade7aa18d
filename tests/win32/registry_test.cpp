// The registry over the Windows API: the behaviour every registry shares, run
// in a scratch key of each view, and the effects seen through a second route
// (the raw API and reg.exe).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "platform/win32/wide.h"
#include "shared/registry_behaviour.h"
#include "win_support.h"

namespace brenvo {
namespace {

using test::RegistryBehaviour;
using test::RegistryViews;

std::uint64_t system_filetime() {
    FILETIME ft{};
    ::GetSystemTimeAsFileTime(&ft);
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The registry stamps changes with the system time, which moves in ticks:
// waiting for the next tick is enough for a later stamp.
class SystemHarness : public test::RegistryHarness {
public:
    Registry& store() override { return system_registry(); }
    void let_time_pass() override {
        const std::uint64_t start = system_filetime();
        while (system_filetime() <= start) ::SwitchToThread();
    }
};

std::string scratch_key() {
    return "Software\\BrenvoTest-" + std::to_string(::GetCurrentProcessId());
}

test::RegistryTarget system_target(std::string label, RegistryRoot root) {
    return {std::move(label), root, scratch_key(), [] { return std::make_unique<SystemHarness>(); },
            // Wine keeps subkeys and values sorted by their lower-case names;
            // our layer hands on whatever order the system gives.
            test::under_wine() ? test::RegistryOrder::Wine : test::RegistryOrder::Windows};
}

INSTANTIATE_TEST_SUITE_P(System, RegistryBehaviour,
                         ::testing::Values(system_target("Hkcu", RegistryRoot::Hkcu),
                                           system_target("Hklm64", RegistryRoot::Hklm64),
                                           system_target("Hklm32", RegistryRoot::Hklm32)),
                         test::registry_target_name);
INSTANTIATE_TEST_SUITE_P(System, RegistryViews,
                         ::testing::Values(system_target("AllViews", RegistryRoot::Hkcu)),
                         test::registry_target_name);

// A scratch key in one view, gone after the test.
class ScratchKey {
public:
    explicit ScratchKey(RegistryRoot root) : root_(root) {
        system_registry().delete_tree(root_, scratch_key());
        EXPECT_EQ(create_registry_key(root_, scratch_key()).error, 0);
    }
    ~ScratchKey() { system_registry().delete_tree(root_, scratch_key()); }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

private:
    RegistryRoot root_;
};

bool raw_key_exists(HKEY hive, const std::string& path, REGSAM view) {
    HKEY h = nullptr;
    const LSTATUS st = ::RegOpenKeyExW(hive, win::widen(path).c_str(), 0, KEY_READ | view, &h);
    if (st == ERROR_SUCCESS) ::RegCloseKey(h);
    return st == ERROR_SUCCESS;
}

TEST(WindowsRegistry, TheViewsAreTheSystemsOwnKeys) {
    ScratchKey user(RegistryRoot::Hkcu), m64(RegistryRoot::Hklm64), m32(RegistryRoot::Hklm32);
    ASSERT_EQ(create_registry_key(RegistryRoot::Hklm32, scratch_key() + "\\Only32").error, 0);
    ASSERT_EQ(create_registry_key(RegistryRoot::Hklm64, scratch_key() + "\\Only64").error, 0);
    const std::string name = scratch_key().substr(scratch_key().find('\\') + 1);

    // The 32-bit view is the redirected folder of the 64-bit one.
    EXPECT_TRUE(
        raw_key_exists(HKEY_LOCAL_MACHINE, "Software\\WOW6432Node\\" + name + "\\Only32", KEY_WOW64_64KEY));
    EXPECT_FALSE(
        raw_key_exists(HKEY_LOCAL_MACHINE, "Software\\WOW6432Node\\" + name + "\\Only64", KEY_WOW64_64KEY));
    EXPECT_TRUE(raw_key_exists(HKEY_LOCAL_MACHINE, scratch_key() + "\\Only64", KEY_WOW64_64KEY));
    EXPECT_FALSE(raw_key_exists(HKEY_LOCAL_MACHINE, scratch_key() + "\\Only32", KEY_WOW64_64KEY));

    // A value our layer wrote reads back through the raw API byte for byte.
    auto k = open_registry_key(RegistryRoot::Hkcu, scratch_key(), RegistryAccess::Write);
    ASSERT_TRUE(k.ok());
    const std::vector<std::uint8_t> odd = {0x41, 0x00};  // REG_SZ without its NUL
    ASSERT_EQ(k.value.set_value("odd", regtype::kSz, odd), 0);
    HKEY h = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, win::widen(scratch_key()).c_str(), 0, KEY_READ, &h),
              ERROR_SUCCESS);
    BYTE data[16] = {};
    DWORD size = sizeof data, type = 0;
    EXPECT_EQ(::RegQueryValueExW(h, L"odd", nullptr, &type, data, &size), ERROR_SUCCESS);
    ::RegCloseKey(h);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), odd);
}

std::filesystem::path temp_file(const wchar_t* name) {
    wchar_t base[MAX_PATH + 1];
    EXPECT_GT(::GetTempPathW(MAX_PATH + 1, base), 0u);
    return std::filesystem::path(base) / name;
}

// Runs a command line and gives its exit code (-1 when it could not start).
int run(std::wstring command_line) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &si, &pi))
        return -1;
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

std::string read_utf16_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE") return "(no UTF-16 byte-order mark)";
    return utf16le_bytes_to_utf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
}

TEST(WindowsRegistry, RegExeExportsWhatOurLayerWrote) {
    ScratchKey user(RegistryRoot::Hkcu);
    auto k = create_registry_key(RegistryRoot::Hkcu, scratch_key() + "\\Export");
    ASSERT_TRUE(k.ok());
    RegistryKey key = k.value;
    ASSERT_EQ(key.set_string("", "默认"), 0);
    ASSERT_EQ(key.set_string("path", "C:\\Program Files\\\"x\""), 0);
    ASSERT_EQ(key.set_dword("count", 42), 0);
    ASSERT_EQ(key.set_value("exp", regtype::kExpandSz, reg_sz_data("%TEMP%")), 0);
    ASSERT_EQ(key.set_value("multi", regtype::kMultiSz, reg_multi_sz_data({"a", "b"})), 0);
    ASSERT_EQ(key.set_value("big", regtype::kQword, reg_qword_data(42)), 0);
    std::vector<std::uint8_t> bin;
    for (int i = 0; i < 30; ++i) bin.push_back(static_cast<std::uint8_t>(i));
    ASSERT_EQ(key.set_value("bin", regtype::kBinary, bin), 0);
    ASSERT_EQ(key.set_value("none", regtype::kNone, {}), 0);
    ASSERT_EQ(key.create_subkey("Sub").value.set_dword("x", 1), 0);

    const std::filesystem::path file = temp_file(L"brenvo-reg-export.reg");
    std::filesystem::remove(file);
    wchar_t system_dir[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryW(system_dir, MAX_PATH), 0u);
    const std::wstring command = L"\"" + std::wstring(system_dir) + L"\\reg.exe\" export \"HKCU\\" +
                                 win::widen(scratch_key()) + L"\\Export\" \"" + file.native() + L"\" /y";
    ASSERT_EQ(run(command), 0);
    const std::string theirs = read_utf16_file(file);
    std::filesystem::remove(file);

    auto ours = export_registry_text(system_registry(), RegistryRoot::Hkcu, scratch_key() + "\\Export");
    ASSERT_TRUE(ours.ok());
    EXPECT_EQ(theirs, ours.value);
}

}  // namespace
}  // namespace brenvo
