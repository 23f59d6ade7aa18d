#include "backend/startup/startup_files.h"

#include <algorithm>
#include <vector>

#include "base/unicode.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace brenvo {

namespace {

#ifdef _WIN32
constexpr std::string_view kRootFolder = "\\";
#else
constexpr std::string_view kRootFolder = "/";
#endif

// The names of a lexically normal path, without a trailing empty one, as the
// file system compares them: bytes on Linux; on Windows without regard to
// case, with either separator standing for the root folder.
std::vector<std::string> names_of(const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p.lexically_normal()) {
        if (part.empty()) continue;
#ifdef _WIN32
        std::string name = unicode_lower(path_to_utf8(part));
        if (name == "/") name = kRootFolder;
        out.push_back(std::move(name));
#else
        out.push_back(part.native());
#endif
    }
    return out;
}

}  // namespace

FileTextRead read_text_file(const std::filesystem::path& p, std::uint64_t max_bytes) {
    if (auto fault = fs::injected_fault(p, fs::FsOp::Read)) return {std::nullopt, fault->text()};
    fs::WholeFileRead read = fs::read_whole_file(p, max_bytes);
    if (!read.bytes) return {std::nullopt, read.error.text()};
    return {std::move(read.bytes), {}};
}

std::optional<std::string> write_text_file(const std::filesystem::path& p, std::string_view bytes,
                                           FileCreate mode) {
    if (auto fault = fs::injected_fault(p, fs::FsOp::Create)) return fault->text();
    // A file that may replace another goes through the one writer that never
    // writes through a planted name: a fresh file renamed onto it.
    const std::optional<OsError> error = mode == FileCreate::NewOnly
                                             ? fs::write_whole_file(p, bytes, fs::FileWrite::CreateNew)
                                             : fs::replace_file_contents(p, bytes);
    if (error) return error->text();
    return std::nullopt;
}

bool path_directly_in(const std::filesystem::path& p, const std::filesystem::path& dir) {
    std::vector<std::string> names = names_of(p);
    if (names.empty()) return false;
    const std::string& last = names.back();
    if (last == "." || last == ".." || last == kRootFolder) return false;
#ifdef _WIN32
    if (last.size() == 2 && last[1] == ':') return false;  // a drive, not an entry
#endif
    names.pop_back();
    return names == names_of(dir);
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::vector<std::string> names = names_of(a);
    return !names.empty() && names == names_of(b);
}

bool path_within(const std::filesystem::path& p, const std::filesystem::path& dir) {
    const std::vector<std::string> names = names_of(p), base = names_of(dir);
    if (base.empty() || names.size() < base.size()) return false;
    return std::equal(base.begin(), base.end(), names.begin());
}

}  // namespace brenvo
