#pragma once
// The small file steps of the startup manager: whole-file reads and writes
// with the system's error texts, and where a path lies relative to a folder.
// The platform's fault seams (platform/fs.h) apply to every one of them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

struct FileTextRead {
    std::optional<std::string> text;
    std::string error;  // the system's text when `text` is absent
};
// The whole file, never more than `max_bytes` of it: a larger one fails as
// the damaged file it is.
FileTextRead read_text_file(const std::filesystem::path& p, std::uint64_t max_bytes);

enum class FileCreate {
    NewOnly,  // fails when anything, a link included, already has the name
    Replace,  // a fresh file renamed onto the name: nothing planted there is written through
};
// Writes `bytes` and syncs them. A file this call created is removed again
// when writing fails. nullopt on success, else the system's text.
std::optional<std::string> write_text_file(const std::filesystem::path& p, std::string_view bytes,
                                           FileCreate mode);

// Compared name by name after resolving "." and ".." lexically (links are not
// followed); on Windows without regard to case, "\" and "/" alike. `p`
// names an entry of `dir` itself.
bool path_directly_in(const std::filesystem::path& p, const std::filesystem::path& dir);
// The two name the same place, compared as path_directly_in compares.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// `p` is `dir` or lies anywhere below it.
bool path_within(const std::filesystem::path& p, const std::filesystem::path& dir);

}  // namespace brenvo
