#pragma once
// The calling thread's last Windows error as the program's error value.
#include <windows.h>

#include "platform/os_error.h"

namespace brenvo::win {

inline OsError last_error() {
    return OsError{static_cast<int>(::GetLastError())};
}

}  // namespace brenvo::win
