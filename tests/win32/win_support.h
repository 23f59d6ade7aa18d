#pragma once
// What the tests of the Windows layer share: a temporary folder of their own
// and the raw API as the second route to every effect.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/wide.h"

namespace brenvo::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends.
class WinTempDir {
public:
    explicit WinTempDir(std::string_view utf8_name) {
        wchar_t base[MAX_PATH + 1];
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
        EXPECT_GT(n, 0u);
        path_ = std::filesystem::path(base) /
                win::path_from_utf8(std::string(utf8_name) + "-" + std::to_string(::GetCurrentProcessId()));
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_);
    }
    ~WinTempDir() {
        // The long form, so that folders past MAX_PATH go as well.
        const std::wstring root = L"\\\\?\\" + path_.lexically_normal().native();
        remove_tree(root);
        EXPECT_EQ(::GetFileAttributesW(root.c_str()), INVALID_FILE_ATTRIBUTES) << "left behind";
    }
    WinTempDir(const WinTempDir&) = delete;
    WinTempDir& operator=(const WinTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view utf8) const { return path_ / win::path_from_utf8(utf8); }

private:
    // Removes `p` and all below it; a link to a folder goes, not what it leads to.
    static void remove_tree(const std::wstring& p) {
        const DWORD attrs = ::GetFileAttributesW(p.c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES) return;
        if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            if (attrs & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(p.c_str());
            return;
        }
        if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
            WIN32_FIND_DATAW data{};
            HANDLE h = ::FindFirstFileW((p + L"\\*").c_str(), &data);
            if (h != INVALID_HANDLE_VALUE) {
                do {
                    const std::wstring n = data.cFileName;
                    if (n != L"." && n != L"..") remove_tree(p + L"\\" + n);
                } while (::FindNextFileW(h, &data));
                ::FindClose(h);
            }
        }
        ::RemoveDirectoryW(p.c_str());
    }

    std::filesystem::path path_;
};

inline std::string utf8(const std::filesystem::path& p) {
    return win::path_to_utf8(p);
}

inline DWORD raw_attributes(const std::filesystem::path& p) {
    return ::GetFileAttributesW(p.c_str());
}

inline bool raw_exists(const std::filesystem::path& p) {
    return raw_attributes(p) != INVALID_FILE_ATTRIBUTES;
}

// The file's bytes through CreateFileW/ReadFile; nullopt when it cannot be opened.
inline std::optional<std::string> raw_read(const std::filesystem::path& p) {
    HANDLE h = ::CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string out;
    char buf[65536];
    DWORD got = 0;
    while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    ::CloseHandle(h);
    return out;
}

// The names in `dir` as the raw API lists them (hidden ones too), sorted.
inline std::vector<std::string> raw_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    HANDLE h = ::FindFirstFileW((dir / L"*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring n = data.cFileName;
        if (n != L"." && n != L"..") names.push_back(win::narrow(n));
    } while (::FindNextFileW(h, &data));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

inline void raw_write(const std::filesystem::path& p, std::string_view bytes) {
    HANDLE h =
        ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << utf8(p);
    DWORD wrote = 0;
    EXPECT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr));
    EXPECT_EQ(wrote, bytes.size());
    ::CloseHandle(h);
}

// True when running under Wine rather than Windows.
inline bool under_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace brenvo::test
