#include "platform/fs.h"

namespace brenvo::fs {

std::optional<OsError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    ParentDir dir(from);
    if (dir.error()) return dir.error();
    return rename_no_replace(dir.entry(), to);
}

std::optional<OsError> remove_file(const std::filesystem::path& p) {
    ParentDir dir(p);
    if (dir.error()) return dir.error();
    return remove_file(dir.entry());
}

}  // namespace brenvo::fs
