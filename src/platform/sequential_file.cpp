// What a sequential file does the same on every system; the opening, the
// checks of what was opened and the reads are in linux/ and win32/.
#include "platform/sequential_file.h"

namespace brenvo::fs {

SequentialFile& SequentialFile::operator=(SequentialFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        size_ = other.size_;
        stamp_ = other.stamp_;
        other.handle_ = kNone;
    }
    return *this;
}

bool SequentialFile::open(const std::string& path_text) {
    close();
    return adopt(open_handle(path_text));
}

bool SequentialFile::open(const EntryRef& entry) {
    close();
    return adopt(open_handle(entry));
}

bool SequentialFile::adopt(std::intptr_t handle) {
    if (handle == kNone) return false;
    handle_ = handle;
    if (!regular_file_facts(handle, size_, stamp_)) {
        close();
        return false;
    }
    return true;
}

void SequentialFile::close() {
    if (handle_ == kNone) return;
    close_handle(handle_);
    handle_ = kNone;
}

}  // namespace brenvo::fs
