// The registry over the Windows API. Every name crosses the API as UTF-16;
// the machine views carry their WOW64 flag on every open, create and delete,
// so the 32-bit view is the one a 32-bit program sees whatever this build is.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/registry.h"
#include "platform/state_folders.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

// The longest key name the registry allows, plus its NUL.
constexpr DWORD kMaxKeyNameChars = 256;

class Key {
public:
    Key() = default;
    ~Key() {
        if (h_) ::RegCloseKey(h_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* out() { return &h_; }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

HKEY hive(RegistryRoot root) {
    return root == RegistryRoot::Hkcu ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

REGSAM view(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::Hklm64:
            return KEY_WOW64_64KEY;
        case RegistryRoot::Hklm32:
            return KEY_WOW64_32KEY;
        case RegistryRoot::Hkcu:
            break;
    }
    return 0;
}

// Bytes of non-NUL padding either side of string data handed to the API.
constexpr std::size_t kFence = 4;

bool is_string_type(std::uint32_t type) {
    return type == regtype::kSz || type == regtype::kExpandSz || type == regtype::kMultiSz;
}

REGSAM rights(RegistryAccess access) {
    return access == RegistryAccess::Write ? KEY_READ | KEY_WRITE : KEY_READ;
}

// The interface's path rules, which the API does not all share: "\" alone
// separates, one trailing "\" is dropped, any other empty name is refused.
int api_path(std::string_view path, std::wstring* out) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (!path.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = path.find('\\', start);
            if (end == start || start == path.size()) return oserr::kInvalidParameter;
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    *out = win::widen(path);
    return 0;
}

int open_key(RegistryRoot root, std::string_view path, REGSAM sam, Key& key) {
    std::wstring wide;
    if (int err = api_path(path, &wide)) return err;
    return static_cast<int>(::RegOpenKeyExW(hive(root), wide.c_str(), 0, sam | view(root), key.out()));
}

// Reads value `index` of an open key. The sizes come from the key itself and
// are asked again if a writer made a value longer in between.
int value_at(HKEY key, DWORD index, RegistryValue* out) {
    DWORD max_name = 0, max_data = 0;
    LSTATUS st = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    &max_name, &max_data, nullptr, nullptr);
    if (st != ERROR_SUCCESS) return static_cast<int>(st);
    std::wstring name(max_name + 1, L'\0');
    std::vector<std::uint8_t> data(max_data);
    while (true) {
        DWORD name_len = static_cast<DWORD>(name.size());
        DWORD data_len = static_cast<DWORD>(data.size());
        DWORD type = 0;
        st = ::RegEnumValueW(key, index, name.data(), &name_len, nullptr, &type,
                             data.empty() ? nullptr : data.data(), &data_len);
        if (st == ERROR_MORE_DATA) {
            name.resize(name.size() * 2 + 256);
            data.resize(std::max<std::size_t>(data.size() * 2, data_len) + 64);
            continue;
        }
        if (st != ERROR_SUCCESS) return static_cast<int>(st);
        out->name = win::narrow(std::wstring_view(name.data(), name_len));
        out->type = type;
        out->data.assign(data.begin(), data.begin() + data_len);
        return 0;
    }
}

int subkey_at(HKEY key, DWORD index, std::wstring* out) {
    wchar_t name[kMaxKeyNameChars];
    DWORD len = kMaxKeyNameChars;
    const LSTATUS st = ::RegEnumKeyExW(key, index, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (st != ERROR_SUCCESS) return static_cast<int>(st);
    out->assign(name, len);
    return 0;
}

int info_of(HKEY key, RegistryKeyInfo* out) {
    DWORD subkeys = 0, values = 0;
    FILETIME ft{};
    const LSTATUS st = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                          nullptr, nullptr, nullptr, &ft);
    if (st != ERROR_SUCCESS) return static_cast<int>(st);
    out->subkey_count = subkeys;
    out->value_count = values;
    out->last_write = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return 0;
}

// Everything in and below an open key; `path` already holds its stored spelling.
int tree_of(HKEY key, RegistryRoot root, std::string path, std::string name, RegistryTree* out) {
    out->path = std::move(path);
    out->name = std::move(name);
    RegistryKeyInfo info;
    if (int err = info_of(key, &info)) return err;
    out->last_write = info.last_write;
    for (DWORD i = 0;; ++i) {
        RegistryValue v;
        const int err = value_at(key, i, &v);
        if (err == regerr::kNoMoreItems) break;
        if (err) return err;
        out->values.push_back(std::move(v));
    }
    for (DWORD i = 0;; ++i) {
        std::wstring child;
        int err = subkey_at(key, i, &child);
        if (err == regerr::kNoMoreItems) break;
        if (err) return err;
        Key sub;
        err = static_cast<int>(::RegOpenKeyExW(key, child.c_str(), 0, KEY_READ | view(root), sub.out()));
        if (err) return err;
        const std::string child_name = win::narrow(child);
        RegistryTree t;
        err = tree_of(sub.get(), root, out->path.empty() ? child_name : out->path + "\\" + child_name,
                      child_name, &t);
        if (err) return err;
        out->subkeys.push_back(std::move(t));
    }
    return 0;
}

bool same_name(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// The path with each name spelt as the registry stores it, found by listing
// each parent: the API opens a key by any spelling but never says which.
int stored_spelling(RegistryRoot root, const std::wstring& path, std::string* out) {
    out->clear();
    std::wstring parent;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring_view wanted(path.data() + start, end - start);
        Key key;
        LSTATUS st =
            ::RegOpenKeyExW(hive(root), parent.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | view(root), key.out());
        if (st != ERROR_SUCCESS) return static_cast<int>(st);
        std::wstring found(wanted);
        for (DWORD i = 0;; ++i) {
            std::wstring name;
            const int err = subkey_at(key.get(), i, &name);
            if (err == regerr::kNoMoreItems) break;
            if (err) return err;
            if (same_name(name, wanted)) {
                found = name;
                break;
            }
        }
        if (!parent.empty()) parent += L'\\';
        parent += found;
        start = end + 1;
    }
    *out = win::narrow(parent);
    return 0;
}

class WindowsRegistry : public Registry {
public:
    int check_key(RegistryRoot root, std::string_view path, RegistryAccess access) override {
        Key key;
        return open_key(root, path, rights(access), key);
    }

    int create_key(RegistryRoot root, std::string_view path, bool* created) override {
        if (created) *created = false;
        std::wstring wide;
        if (int err = api_path(path, &wide)) return err;
        Key key;
        DWORD disposition = 0;
        const LSTATUS st =
            ::RegCreateKeyExW(hive(root), wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_WRITE | view(root), nullptr, key.out(), &disposition);
        if (st != ERROR_SUCCESS) return static_cast<int>(st);
        if (created) *created = disposition == REG_CREATED_NEW_KEY;
        return 0;
    }

    int delete_key(RegistryRoot root, std::string_view path) override {
        std::wstring wide;
        if (int err = api_path(path, &wide)) return err;
        if (wide.empty()) return oserr::kAccessDenied;  // a view's root cannot be deleted
        return static_cast<int>(::RegDeleteKeyExW(hive(root), wide.c_str(), view(root), 0));
    }

    int delete_tree(RegistryRoot root, std::string_view path) override {
        std::wstring wide;
        if (int err = api_path(path, &wide)) return err;
        Key key;
        LSTATUS st = ::RegOpenKeyExW(hive(root), wide.c_str(), 0,
                                     DELETE | KEY_READ | KEY_SET_VALUE | view(root), key.out());
        if (st != ERROR_SUCCESS) return static_cast<int>(st);
        // Emptied through the handle, which already is in the right view,
        // then the key itself goes (a view's root is only emptied).
        st = ::RegDeleteTreeW(key.get(), nullptr);
        if (st != ERROR_SUCCESS || wide.empty()) return static_cast<int>(st);
        return static_cast<int>(::RegDeleteKeyExW(hive(root), wide.c_str(), view(root), 0));
    }

    RegResult<RegistryValue> query_value(RegistryRoot root, std::string_view path,
                                         std::string_view name) override {
        using R = RegResult<RegistryValue>;
        Key key;
        if (int err = open_key(root, path, KEY_QUERY_VALUE, key)) return R::failure(err);
        const std::wstring wname = win::widen(name);
        RegistryValue v;
        v.name = std::string(name);
        std::vector<std::uint8_t> data(256);
        while (true) {
            DWORD type = 0;
            DWORD len = static_cast<DWORD>(data.size());
            const LSTATUS st =
                ::RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type, data.data(), &len);
            if (st == ERROR_MORE_DATA) {
                data.resize(std::max<std::size_t>(len, data.size() * 2));
                continue;
            }
            if (st != ERROR_SUCCESS) return R::failure(static_cast<int>(st));
            v.type = type;
            v.data.assign(data.begin(), data.begin() + len);
            return {0, std::move(v)};
        }
    }

    int set_value(RegistryRoot root, std::string_view path, std::string_view name, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override {
        Key key;
        if (int err = open_key(root, path, KEY_SET_VALUE, key)) return err;
        const std::wstring wname = win::widen(name);
        if (data.empty() || !is_string_type(type))
            return static_cast<int>(::RegSetValueExW(key.get(), wname.c_str(), 0, type,
                                                     data.empty() ? nullptr : data.data(),
                                                     static_cast<DWORD>(data.size())));
        // String data whose last character is not NUL gets one appended when
        // the character after the buffer (and, for an odd length, the one
        // before its start) reads as NUL: the system looks outside the data
        // for a NUL the caller "forgot". Fenced with non-NUL bytes on both
        // sides, the value keeps exactly the bytes given.
        std::vector<std::uint8_t> fenced(data.size() + 2 * kFence, 0xFF);
        std::copy(data.begin(), data.end(), fenced.begin() + kFence);
        return static_cast<int>(::RegSetValueExW(key.get(), wname.c_str(), 0, type, fenced.data() + kFence,
                                                 static_cast<DWORD>(data.size())));
    }

    int delete_value(RegistryRoot root, std::string_view path, std::string_view name) override {
        Key key;
        if (int err = open_key(root, path, KEY_SET_VALUE, key)) return err;
        return static_cast<int>(::RegDeleteValueW(key.get(), win::widen(name).c_str()));
    }

    RegResult<std::string> enum_subkey(RegistryRoot root, std::string_view path,
                                       std::uint32_t index) override {
        using R = RegResult<std::string>;
        Key key;
        if (int err = open_key(root, path, KEY_ENUMERATE_SUB_KEYS, key)) return R::failure(err);
        std::wstring name;
        if (int err = subkey_at(key.get(), index, &name)) return R::failure(err);
        return {0, win::narrow(name)};
    }

    RegResult<RegistryValue> enum_value(RegistryRoot root, std::string_view path,
                                        std::uint32_t index) override {
        using R = RegResult<RegistryValue>;
        Key key;
        if (int err = open_key(root, path, KEY_QUERY_VALUE, key)) return R::failure(err);
        RegistryValue v;
        if (int err = value_at(key.get(), index, &v)) return R::failure(err);
        return {0, std::move(v)};
    }

    RegResult<RegistryKeyInfo> query_info(RegistryRoot root, std::string_view path) override {
        using R = RegResult<RegistryKeyInfo>;
        Key key;
        if (int err = open_key(root, path, KEY_QUERY_VALUE, key)) return R::failure(err);
        RegistryKeyInfo info;
        if (int err = info_of(key.get(), &info)) return R::failure(err);
        return {0, info};
    }

    RegResult<RegistryTree> read_tree(RegistryRoot root, std::string_view path) override {
        using R = RegResult<RegistryTree>;
        std::wstring wide;
        if (int err = api_path(path, &wide)) return R::failure(err);
        Key key;
        LSTATUS st = ::RegOpenKeyExW(hive(root), wide.c_str(), 0, KEY_READ | view(root), key.out());
        if (st != ERROR_SUCCESS) return R::failure(static_cast<int>(st));
        std::string stored;
        if (int err = stored_spelling(root, wide, &stored)) return R::failure(err);
        const std::size_t cut = stored.rfind('\\');
        std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
        RegistryTree tree;
        if (int err = tree_of(key.get(), root, stored, std::move(name), &tree)) return R::failure(err);
        return {0, std::move(tree)};
    }
};

}  // namespace

// The registry and the environment are the system's own here.
std::vector<std::filesystem::path> platform_state_folders() {
    return {};
}

Registry& system_registry() {
    static WindowsRegistry shared;
    return shared;
}

}  // namespace brenvo
