// The system's own message for an error code, in the user's language.
#include <windows.h>

#include "platform/os_error.h"
#include "platform/win32/wide.h"

namespace brenvo {

std::string system_message(int code) {
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring_view text(buffer ? buffer : L"", buffer ? n : 0);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.remove_suffix(1);
    std::string out = text.empty() ? std::string(kUnknownSystemMessage) : win::narrow(text);
    if (buffer) ::LocalFree(buffer);
    return out;
}

}  // namespace brenvo
