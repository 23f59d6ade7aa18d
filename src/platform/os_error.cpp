#include "platform/os_error.h"

#include <cerrno>
#include <string>

namespace brenvo {

std::string os_error_text(int code) {
    return system_message(code) + " (os error " + std::to_string(code) + ")";
}

std::string OsError::text() const {
    return os_error_text(code);
}
std::string OsError::message() const {
    return system_message(code);
}

int windows_code_from_errno(int err) {
    switch (err) {
        case 0:
            return 0;
        case ENOENT:
            return oserr::kFileNotFound;
        case ENOTDIR:
            return oserr::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return oserr::kAccessDenied;
        case EBADF:
            return oserr::kInvalidHandle;
        case ENOMEM:
            return oserr::kNotEnoughMemory;
        case EXDEV:
            return oserr::kNotSameDevice;
        case EBUSY:
        case ETXTBSY:
            return oserr::kSharingViolation;
        case EEXIST:
            return oserr::kAlreadyExists;
        case EINVAL:
            return oserr::kInvalidParameter;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return oserr::kDiskFull;
        case ENOTEMPTY:
            return oserr::kDirNotEmpty;
        case ETIMEDOUT:
            return oserr::kTimeout;
        case ECANCELED:
            return oserr::kCancelled;
        default:
            return oserr::kInvalidParameter;
    }
}

OsError os_error_from_errno(int err) {
    return OsError{windows_code_from_errno(err)};
}

}  // namespace brenvo
