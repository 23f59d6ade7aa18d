#include "system/file_collector.h"

#include <algorithm>

#include "core/path_util.h"
#include "platform/utf8_path.h"

namespace brenvo {

FileIdentity identity_of(const FileRecord& r) {
    return FileIdentity{r.device, r.inode};
}

void FileCollector::add(FileRecord r) {
    files_.push_back(std::move(r));
}

std::vector<FileRecord> FileCollector::take() {
    std::vector<FileIdentity> ids;
    ids.reserve(files_.size());
    for (const auto& f : files_) ids.push_back(identity_of(f));
    std::vector<std::size_t> order(files_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto id_less = [&](std::size_t x, std::size_t y) {
        const FileIdentity &a = ids[x], &b = ids[y];
        if (a.device != b.device) return a.device < b.device;
        if (a.inode != b.inode) return a.inode < b.inode;
        return x < y;
    };
    std::sort(order.begin(), order.end(), id_less);
    // Of the names of one file, the first in path order stays, in the place
    // where the file was first seen.
    std::vector<bool> drop(files_.size(), false);
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && ids[order[j]] == ids[order[i]]) ++j;
        if (j - i > 1) {
            std::size_t best = order[i];
            for (std::size_t k = i + 1; k < j; ++k)
                if (path_order_less(files_[order[k]].path, files_[best].path)) best = order[k];
            if (best != order[i]) files_[order[i]].path = std::move(files_[best].path);
            for (std::size_t k = i + 1; k < j; ++k) drop[order[k]] = true;
        }
        i = j;
    }
    std::vector<FileRecord> out;
    out.reserve(files_.size());
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (!drop[i]) out.push_back(std::move(files_[i]));
    files_.clear();
    return out;
}

std::string file_name_text(const std::filesystem::path& p) {
    const std::filesystem::path name = p.filename();
    std::string text = path_to_utf8(name);
    // The conversion patches what is no text (bytes that are no UTF-8, UTF-16
    // halves that pair with nothing): such a name comes back different.
    return path_from_utf8(std::string_view(text)).native() == name.native() ? text : std::string();
}

}  // namespace brenvo
