// What the system and the shell read from brenvo.exe without starting it,
// checked under Wine by tests/wine/brenvo_exe_test.sh:
//
//   exe_resources_check PROGRAM
//
// - icon group 1, the icon of the program's file, its shortcuts, its Run
//   entry and the task list: images from 16 to 256 pixels (16, 32, 48 and
//   256 among them), each one the logo (its corner clear, the accent blue
//   inside the rounded square), and the shell's own extraction finds it;
// - the version information: the version, product name and company of the
//   build settings (the version the program reports, kCurrentVersion, and
//   the compiled-in BRENVO_PRODUCT_NAME and BRENVO_COMPANY_NAME);
// - the manifest (resource 1): an activation context made of it runs as the
//   invoker, declares per-monitor DPI awareness and takes version 6 of the
//   common controls;
// - the language of every resource: Simplified Chinese (2052), the language
//   the version information names for its texts.
// Each finding that does not hold is printed; the exit code is 1 then.
#include <windows.h>
// windows.h first: these rely on its types.
#include <shellapi.h>
#include <winver.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/version.h"

namespace {

int g_failures = 0;

// The program's language, 2052: Simplified Chinese.
constexpr WORD kProgramLanguage = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

void fail(const std::string& what) {
    std::fprintf(stderr, "exe_resources_check: %s\n", what.c_str());
    ++g_failures;
}

std::string narrow(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

// A resource's bytes, or nothing.
std::string resource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = ::FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) return {};
    return std::string(static_cast<const char*>(bytes), ::SizeofResource(module, found));
}

#pragma pack(push, 2)
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Draws `icon` at `size` into a 32-bit top-down DIB cleared to black; the
// pixels as 0xAARRGGBB, empty when drawing failed.
std::vector<DWORD> drawn(HICON icon, int size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP dib = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> out;
    if (dib && bits) {
        HGDIOBJ old = ::SelectObject(dc, dib);
        std::memset(bits, 0, static_cast<std::size_t>(size) * size * 4);
        if (::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
            ::GdiFlush();
            const DWORD* p = static_cast<const DWORD*>(bits);
            out.assign(p, p + static_cast<std::size_t>(size) * size);
        }
        ::SelectObject(dc, old);
    }
    if (dib) ::DeleteObject(dib);
    ::DeleteDC(dc);
    return out;
}

void check_icons(HMODULE module, const std::wstring& program) {
    const std::string group = resource(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    if (group.size() < 6) return fail("no icon group 1");
    WORD type = 0, count = 0;
    std::memcpy(&type, group.data() + 2, 2);
    std::memcpy(&count, group.data() + 4, 2);
    if (type != 1 || group.size() < 6 + count * sizeof(GroupEntry)) return fail("icon group 1 is malformed");
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupEntry e;
        std::memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
        const int size = e.width ? e.width : 256;
        sizes.push_back(size);
        const std::string tag = "the " + std::to_string(size) + "-pixel icon";
        if (e.width != e.height) fail(tag + " is not square");
        if (size < 16) fail(tag + " is smaller than 16 pixels");
        if (e.bits != 32) fail(tag + " has " + std::to_string(e.bits) + " bits per pixel, not 32");
        std::string image = resource(module, MAKEINTRESOURCEW(e.id), RT_ICON);
        if (image.empty()) {
            fail(tag + ": no image resource " + std::to_string(e.id));
            continue;
        }
        HICON icon = ::CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()),
                                                static_cast<DWORD>(image.size()), TRUE, 0x00030000, size,
                                                size, LR_DEFAULTCOLOR);
        if (!icon) {
            fail(tag + " does not load");
            continue;
        }
        const std::vector<DWORD> px = drawn(icon, size);
        ::DestroyIcon(icon);
        if (px.empty()) {
            fail(tag + " cannot be drawn");
            continue;
        }
        auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * size + x]; };
        // The rounded square leaves its corner clear; inside, left of the
        // ring, lies the accent blue (#2563eb at the bottom, lighter above).
        if ((at(0, 0) & 0xFFFFFF) != 0) fail(tag + ": its corner is not clear");
        const DWORD blue = at(size / 10, size / 2);
        const int r = (blue >> 16) & 0xFF, g = (blue >> 8) & 0xFF, b = blue & 0xFF;
        if (!(b >= 180 && b > r + 80 && b > g + 30)) {
            char text[64];
            std::snprintf(text, sizeof text, ": #%02x%02x%02x where the logo is blue", r, g, b);
            fail(tag + text);
        }
    }
    for (int want : {16, 32, 48, 256}) {
        bool found = false;
        for (int s : sizes) found = found || s == want;
        if (!found) fail("icon group 1 has no " + std::to_string(want) + "-pixel image");
    }
    // The shell's own reading of the program's icons.
    if (::ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0) < 1)
        fail("the shell finds no icon in the file");
    HICON large = nullptr, small = nullptr;
    if (::ExtractIconExW(program.c_str(), 0, &large, &small, 1) < 1 || !large || !small)
        fail("the shell extracts no large and small icon");
    if (large) ::DestroyIcon(large);
    if (small) ::DestroyIcon(small);
}

void check_version(const std::wstring& program, const std::string& version, const std::string& product,
                   const std::string& company) {
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &handle);
    if (size == 0) return fail("no version information");
    std::vector<char> info(size);
    if (!::GetFileVersionInfoW(program.c_str(), 0, size, info.data()))
        return fail("the version information does not read");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        fixed->dwSignature != 0xFEEF04BD)
        return fail("the version information has no fixed part");
    unsigned parts[3] = {0, 0, 0};
    std::sscanf(version.c_str(), "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
    const DWORD ms = (parts[0] << 16) | parts[1], ls = parts[2] << 16;
    if (fixed->dwFileVersionMS != ms || fixed->dwFileVersionLS != ls || fixed->dwProductVersionMS != ms ||
        fixed->dwProductVersionLS != ls)
        fail("the fixed version is not " + version + ".0");
    struct Translation {
        WORD language, codepage;
    }* translation = nullptr;
    if (!::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                          &length) ||
        length < sizeof *translation)
        return fail("the version information names no language");
    if (translation->language != kProgramLanguage || translation->codepage != 1200)
        fail("the version information's texts are in language " + std::to_string(translation->language) +
             " and code page " + std::to_string(translation->codepage) + ", not " +
             std::to_string(kProgramLanguage) + " and 1200 (UTF-16)");
    wchar_t block[64];
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codepage);
    struct Want {
        const wchar_t* name;
        std::string text;
    } wants[] = {{L"ProductName", product},
                 {L"CompanyName", company},
                 {L"ProductVersion", version},
                 {L"FileVersion", version},
                 {L"OriginalFilename", "brenvo.exe"}};
    for (const Want& w : wants) {
        wchar_t* text = nullptr;
        const std::wstring key = std::wstring(block) + w.name;
        std::string got;
        if (::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) && text)
            got = narrow(text);
        if (got != w.text) fail(narrow(w.name) + " is \"" + got + "\", not \"" + w.text + "\"");
    }
}

void check_manifest(HMODULE module, const std::wstring& program) {
    const std::string text = resource(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (text.empty()) return fail("no manifest (resource 1 of type 24)");
    if (text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") == std::string::npos)
        fail("the manifest takes no version 6 of the common controls");
    // The system's own reading of it.
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = ::CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE)
        return fail("the system makes no activation context of the manifest (error " +
                    std::to_string(::GetLastError()) + ")");
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    SIZE_T got = 0;
    if (!::QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level,
                        &got))
        fail("the activation context tells no run level");
    else if (level.RunLevel != ACTCTX_RUN_LEVEL_AS_INVOKER)
        fail("the program does not run as the invoker (run level " + std::to_string(level.RunLevel) + ")");
    wchar_t awareness[64] = {};
    SIZE_T written = 0;
    if (!::QueryActCtxSettingsW(0, context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                L"dpiAwareness", awareness, 64, &written))
        fail("the manifest declares no DPI awareness (error " + std::to_string(::GetLastError()) + ")");
    else if (std::wstring(awareness).rfind(L"PerMonitorV2", 0) != 0)
        fail("the DPI awareness is \"" + narrow(awareness) + "\", not per-monitor");
    ::ReleaseActCtx(context);
}

// Each resource as the resource directory lists it: type, name, language.
struct ResourceEntry {
    std::wstring type;
    std::wstring name;
    WORD language;
};

std::wstring resource_id_text(LPCWSTR id) {
    return IS_INTRESOURCE(id) ? L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(id))
                              : std::wstring(id);
}

std::vector<ResourceEntry> resource_entries(HMODULE module) {
    std::vector<ResourceEntry> out;
    ::EnumResourceTypesW(
        module,
        [](HMODULE m, LPWSTR type, LONG_PTR list) -> BOOL {
            ::EnumResourceNamesW(
                m, type,
                [](HMODULE m2, LPCWSTR t, LPWSTR name, LONG_PTR list2) -> BOOL {
                    ::EnumResourceLanguagesW(
                        m2, t, name,
                        [](HMODULE, LPCWSTR t3, LPCWSTR n3, WORD language, LONG_PTR list3) -> BOOL {
                            reinterpret_cast<std::vector<ResourceEntry>*>(list3)->push_back(
                                {resource_id_text(t3), resource_id_text(n3), language});
                            return TRUE;
                        },
                        list2);
                    return TRUE;
                },
                list);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&out));
    return out;
}

void check_languages(HMODULE module) {
    const std::vector<ResourceEntry> entries = resource_entries(module);
    if (entries.empty()) return fail("no resources listed");
    for (const ResourceEntry& e : entries)
        if (e.language != kProgramLanguage)
            fail("resource " + narrow(e.name) + " of type " + narrow(e.type) + " is in language " +
                 std::to_string(e.language) + ", not " + std::to_string(kProgramLanguage));
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        std::fprintf(stderr, "usage: exe_resources_check PROGRAM\n");
        return 2;
    }
    const std::wstring program = argv[1];
    HMODULE module =
        ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        fail("the program does not open as a module (error " + std::to_string(::GetLastError()) + ")");
        return 1;
    }
    check_icons(module, program);
    check_version(program, brenvo::kCurrentVersion, BRENVO_PRODUCT_NAME, BRENVO_COMPANY_NAME);
    check_manifest(module, program);
    check_languages(module);
    ::FreeLibrary(module);
    if (g_failures == 0)
        std::printf("exe_resources_check: icon, version information, manifest and their language as built\n");
    return g_failures == 0 ? 0 : 1;
}
