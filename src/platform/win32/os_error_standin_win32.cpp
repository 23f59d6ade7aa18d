// STAND-IN until this build has its own system message service: the
// system's text for a Windows code, so the socket and HTTP layers can report
// errors. Delete this file when os_error_win32.cpp lands; it defines the same
// functions.
#include <windows.h>

#include <string>

#include "platform/os_error.h"
#include "platform/win32/wide.h"

namespace brenvo {

std::string system_message(int code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : std::wstring();
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) message.pop_back();
    return message.empty() ? "未知错误。" : win::narrow(message);
}

std::string os_error_text(int code) {
    return system_message(code) + " (os error " + std::to_string(code) + ")";
}

std::string OsError::text() const {
    return os_error_text(code);
}
std::string OsError::message() const {
    return system_message(code);
}

}  // namespace brenvo
