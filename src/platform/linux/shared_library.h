#pragma once
// A system library opened at its first use instead of with the program: the
// loader then maps it, and every library it needs, only in a run that needs
// it. Never closed: what it hands out lives as long as the process.
#include <dlfcn.h>

#include <string>

namespace brenvo {

class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) note_error();
    }

    // Sets `f` to the library's function `name`, or notes why it cannot.
    template <class F>
    void bind(F& f, const char* name) {
        f = nullptr;
        if (!handle_) return;
        if (void* p = ::dlsym(handle_, name)) {
            f = reinterpret_cast<F>(p);
        } else if (error_.empty()) {
            note_error();
        }
    }

    // Empty when the library and every function asked for were found.
    const std::string& error() const { return error_; }

private:
    void note_error() {
        const char* why = ::dlerror();
        error_ = why ? why : "the library could not be opened";
    }

    void* handle_;
    std::string error_;
};

}  // namespace brenvo
