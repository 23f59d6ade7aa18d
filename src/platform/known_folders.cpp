#include "platform/known_folders.h"

#include "platform/service_slot.h"

namespace brenvo {
namespace {

ServiceSlot<KnownFolders> g_folders_override;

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
    return g_folders_override.or_else(system_known_folders);
}

void set_known_folders_for_testing(KnownFolders* folders) {
    g_folders_override.install(folders);
}

std::optional<std::filesystem::path> known_folder_path(KnownFolder folder) {
    return known_folders().path(folder);
}

}  // namespace brenvo
