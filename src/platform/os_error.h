#pragma once
// Operating-system errors as the features report them: the Windows error code
// the program's texts are written around, and the system's message for it.
// On this machine errno values are mapped onto those codes.
#include <string>

namespace brenvo {

namespace oserr {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kNotSameDevice = 17;
constexpr int kOpenFailed = 110;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kHandleDiskFull = 39;
constexpr int kFileExists = 80;
constexpr int kInvalidParameter = 87;
constexpr int kDiskFull = 112;
constexpr int kDirNotEmpty = 145;
constexpr int kAlreadyExists = 183;
constexpr int kTimeout = 1460;
// What stands at a name is no file that may be opened there (a link, a
// reparse point).
constexpr int kCantAccessFile = 1920;
// A file that cannot be what it claims to be (one larger than any such file).
constexpr int kFileCorrupt = 1392;
constexpr int kCancelled = 1223;
// The shell found no program that opens the file or folder.
constexpr int kNoAssociation = 1155;
}  // namespace oserr

struct OsError {
    int code = 0;
    // "<system message> (os error N)"
    std::string text() const;
    std::string message() const;  // the system's message alone
};

// The system's message for a Windows error code; kUnknownSystemMessage for a
// code the system has no message for.
std::string system_message(int code);
inline constexpr const char* kUnknownSystemMessage = "未知错误。";
// "<system message> (os error N)"
std::string os_error_text(int code);
// Maps an errno value onto the Windows code the features expect.
int windows_code_from_errno(int err);
OsError os_error_from_errno(int err);

}  // namespace brenvo
