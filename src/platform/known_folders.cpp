#include "platform/known_folders.h"

#include <atomic>

namespace brenvo {
namespace {

std::atomic<KnownFolders*> g_folders_override{nullptr};

}  // namespace

void KnownFolderTable::set(KnownFolder folder, std::filesystem::path p) {
    std::lock_guard lock(mu_);
    table_[folder] = std::move(p);
}

void KnownFolderTable::clear(KnownFolder folder) {
    std::lock_guard lock(mu_);
    table_.erase(folder);
}

std::optional<std::filesystem::path> KnownFolderTable::path(KnownFolder folder) const {
    std::lock_guard lock(mu_);
    auto it = table_.find(folder);
    if (it == table_.end()) return std::nullopt;
    return it->second;
}

KnownFolders& known_folders() {
    KnownFolders* o = g_folders_override.load(std::memory_order_acquire);
    return o ? *o : system_known_folders();
}

void set_known_folders_for_testing(KnownFolders* folders) {
    g_folders_override.store(folders, std::memory_order_release);
}

std::optional<std::filesystem::path> known_folder_path(KnownFolder folder) {
    return known_folders().path(folder);
}

}  // namespace brenvo
