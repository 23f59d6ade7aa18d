// Shortcuts written by the system's own shell (IShellLinkW saved through
// IPersistFile), read by the program's reader: it must find the target the
// shell itself reads back, whatever the system's code page can hold.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fstream>

#include "backend/startup/shortcut_file.h"
#include "platform/code_page.h"
#include "win_support.h"

namespace brenvo {
namespace {

using test::utf8;
using test::WinTempDir;

class ComApartment {
public:
    ComApartment() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(hr_)) ::CoUninitialize();
    }
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

template <class T>
struct ComRelease {
    T* p = nullptr;
    ~ComRelease() {
        if (p) p->Release();
    }
};

struct ShortcutOrder {
    std::filesystem::path target;
    std::wstring arguments;
    std::filesystem::path working_dir;
};

// Saves the shortcut at `link` as the shell writes it.
HRESULT write_shortcut(const std::filesystem::path& link, const ShortcutOrder& o) {
    ComRelease<IShellLinkW> shell;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&shell.p));
    if (FAILED(hr)) return hr;
    if (FAILED(hr = shell.p->SetPath(o.target.c_str()))) return hr;
    if (!o.arguments.empty() && FAILED(hr = shell.p->SetArguments(o.arguments.c_str()))) return hr;
    if (!o.working_dir.empty() && FAILED(hr = shell.p->SetWorkingDirectory(o.working_dir.c_str()))) return hr;
    ComRelease<IPersistFile> file;
    if (FAILED(hr = shell.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p)))) return hr;
    return file.p->Save(link.c_str(), TRUE);
}

// The target, arguments and working folder the shell reads from `link`.
struct ShellReading {
    HRESULT hr = E_FAIL;
    std::string target, arguments, working_dir;
};
ShellReading read_with_shell(const std::filesystem::path& link) {
    ShellReading r;
    ComRelease<IShellLinkW> shell;
    r.hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell.p));
    if (FAILED(r.hr)) return r;
    ComRelease<IPersistFile> file;
    if (FAILED(r.hr = shell.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p)))) return r;
    if (FAILED(r.hr = file.p->Load(link.c_str(), STGM_READ))) return r;
    // The target as the shell resolves it: the path of its ID list. (Wine's
    // GetPath answers with the link information's code-page path, which
    // holds "?" for what its code page has no character for.)
    wchar_t text[MAX_PATH * 4] = {};
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(r.hr = shell.p->GetIDList(&pidl)) || !pidl) return r;
    const BOOL found = ::SHGetPathFromIDListEx(pidl, text, MAX_PATH * 4, GPFIDL_DEFAULT);
    ::CoTaskMemFree(pidl);
    if (!found) {
        r.hr = E_FAIL;
        return r;
    }
    r.target = win::narrow(text);
    text[0] = L'\0';
    shell.p->GetArguments(text, MAX_PATH * 4);
    r.arguments = win::narrow(text);
    text[0] = L'\0';
    shell.p->GetWorkingDirectory(text, MAX_PATH * 4);
    r.working_dir = win::narrow(text);
    return r;
}

TEST(WindowsShortcuts, TheReaderFindsWhatTheShellWrote) {
    ComApartment com;
    ASSERT_TRUE(SUCCEEDED(com.result()));
    WinTempDir dir("brenvo-shortcuts");
    const struct {
        const char* what;
        std::string target;  // below the folder
        std::wstring arguments;
        bool working_dir;
    } cases[] = {
        {"Chinese", "\xe4\xbb\xa3\xe7\x90\x86\xe5\xa5\x97\xe4\xbb\xb6\\helper\\h.exe", L"--tray", true},
        {"accented", "Caf\xc3\xa9 M\xc3\xbcller\\bin\\app.exe", L"", false},
        {"ASCII", "Suite\\helper\\h.exe", L"/min \"C:\\x y\\z.ini\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path target = dir / c.target;
        std::filesystem::create_directories(target.parent_path());
        { std::ofstream(target) << "MZ"; }
        const std::filesystem::path link = dir / "Startup" / (std::string(c.what) + ".lnk");
        std::filesystem::create_directories(link.parent_path());
        ShortcutOrder order{target, c.arguments,
                            c.working_dir ? target.parent_path() : std::filesystem::path()};
        ASSERT_TRUE(SUCCEEDED(write_shortcut(link, order)));

        const ShellReading shell = read_with_shell(link);
        ASSERT_TRUE(SUCCEEDED(shell.hr));
        ASSERT_EQ(shell.target, utf8(target)) << "the shell's own reading";
        const std::optional<ShortcutFields> fields = read_shortcut_file(link, ansi_code_page());
        ASSERT_TRUE(fields);
        EXPECT_EQ(shortcut_target(*fields), shell.target);
        EXPECT_EQ(fields->arguments.value_or(""), shell.arguments);
        EXPECT_EQ(fields->working_dir.value_or(""), shell.working_dir);
    }
}

}  // namespace
}  // namespace brenvo
