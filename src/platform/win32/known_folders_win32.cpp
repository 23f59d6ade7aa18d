// The user's known folders from the shell.
#include <windows.h>
// (after windows.h)
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.h"

namespace brenvo {
namespace {

const KNOWNFOLDERID& folder_id(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::Profile:
            return FOLDERID_Profile;
        case KnownFolder::Desktop:
            return FOLDERID_Desktop;
        case KnownFolder::Documents:
            return FOLDERID_Documents;
        case KnownFolder::Downloads:
            return FOLDERID_Downloads;
        case KnownFolder::Music:
            return FOLDERID_Music;
        case KnownFolder::Pictures:
            return FOLDERID_Pictures;
        case KnownFolder::Videos:
            return FOLDERID_Videos;
        case KnownFolder::Public:
            return FOLDERID_Public;
        case KnownFolder::RoamingAppData:
            return FOLDERID_RoamingAppData;
        case KnownFolder::LocalAppData:
            return FOLDERID_LocalAppData;
        case KnownFolder::Startup:
            return FOLDERID_Startup;
        case KnownFolder::CommonStartup:
            return FOLDERID_CommonStartup;
    }
    return FOLDERID_Profile;
}

class ShellKnownFolders : public KnownFolders {
public:
    std::optional<std::filesystem::path> path(KnownFolder folder) const override {
        PWSTR text = nullptr;
        // Not verified: the folders are returned whether or not they exist.
        const HRESULT hr = ::SHGetKnownFolderPath(folder_id(folder), KF_FLAG_DONT_VERIFY, nullptr, &text);
        std::optional<std::filesystem::path> out;
        if (SUCCEEDED(hr) && text && *text) out = std::filesystem::path(text);
        ::CoTaskMemFree(text);
        return out;
    }
};

}  // namespace

KnownFolders& system_known_folders() {
    static ShellKnownFolders shell;
    return shell;
}

}  // namespace brenvo
