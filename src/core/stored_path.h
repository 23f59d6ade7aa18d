#pragma once
// A path held in a long list: the system's own text of it and nothing else.
// A std::filesystem::path keeps every component split out beside the text,
// several times the text's size, which a list of tens of thousands of found
// files pays entry by entry for as long as it is shown. Converts to and from
// std::filesystem::path where one is needed.
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

#include "base/unicode.h"
#include "platform/utf8_path.h"

namespace brenvo {

template <class T>
concept PathSource = std::is_constructible_v<std::filesystem::path, const T&> &&
    !std::is_same_v<std::remove_cvref_t<T>, class StoredPath>;

class StoredPath {
public:
    StoredPath() = default;
    StoredPath(const std::filesystem::path& p) : native_(p.native()) {}
    // Whatever a path is made from (text is read as std::filesystem reads it).
    template <PathSource Source>
    StoredPath(const Source& s) : native_(std::filesystem::path(s).native()) {}

    std::filesystem::path path() const { return std::filesystem::path(native_); }
    operator std::filesystem::path() const { return path(); }
    const std::filesystem::path::string_type& native() const { return native_; }
    // The path as text: path_text of the path, without building one here.
    std::string text() const {
#ifdef _WIN32
        return path_to_utf8(path());
#else
        return lossy_utf8(native_);
#endif
    }

    bool operator==(const StoredPath&) const = default;
    // As paths compare.
    template <PathSource Source>
    friend bool operator==(const StoredPath& a, const Source& b) {
        return a.path() == std::filesystem::path(b);
    }

private:
    std::filesystem::path::string_type native_;
};

}  // namespace brenvo
