#include <shobjidl.h>
#include <windows.h>

#include "platform/folder_picker_native.h"
#include "platform/os_error.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

template <class T>
struct ComRef {
    T* p = nullptr;
    ~ComRef() {
        if (p) p->Release();
    }
};

// The shell's folder dialog on the calling thread, which the dialog needs as
// a single-threaded COM apartment of its own while it is open.
class ShellDialogPicker : public FolderPicker {
public:
    FolderPickOutcome pick(const std::string& description) override {
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        FolderPickOutcome outcome = run(description);
        if (SUCCEEDED(com)) ::CoUninitialize();
        return outcome;
    }

private:
    static FolderPickOutcome failed(HRESULT hr) {
        const int code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<int>(hr);
        return folder_pick_outcome(false, OsError{code}.text(), 0, {}, {});
    }

    static FolderPickOutcome run(const std::string& description) {
        ComRef<IFileOpenDialog> dialog;
        HRESULT hr = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog.p));
        if (FAILED(hr)) return failed(hr);
        FILEOPENDIALOGOPTIONS options = 0;
        dialog.p->GetOptions(&options);
        dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
        const std::wstring title = win::widen(description);
        dialog.p->SetTitle(title.c_str());
        hr = dialog.p->Show(nullptr);
        if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {FolderPickOutcome::Kind::Cancelled, {}};
        if (FAILED(hr)) return failed(hr);
        ComRef<IShellItem> item;
        hr = dialog.p->GetResult(&item.p);
        if (FAILED(hr)) return failed(hr);
        PWSTR path = nullptr;
        hr = item.p->GetDisplayName(SIGDN_FILESYSPATH, &path);
        if (FAILED(hr)) return failed(hr);
        std::string folder = win::narrow(path);
        ::CoTaskMemFree(path);
        if (folder.empty()) return {FolderPickOutcome::Kind::Cancelled, {}};
        return {FolderPickOutcome::Kind::Chosen, std::move(folder)};
    }
};

}  // namespace

FolderPicker& native_folder_picker() {
    static ShellDialogPicker picker;
    return picker;
}

}  // namespace brenvo
