// Stand-in until the system's own messages are read on Windows: the error
// texts the processes and the shell report carry the code and a placeholder
// message. Delete this file when os_error_win32.cpp lands (the two define the
// same functions).
#include <string>

#include "platform/os_error.h"

namespace brenvo {

std::string system_message(int code) {
    return "Windows error " + std::to_string(code);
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
