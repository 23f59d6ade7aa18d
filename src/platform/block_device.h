#pragma once
// What kind of storage holds a file. Reading many files at once only pays on
// storage without a moving head; on a spinning disk parallel readers make the
// head jump between files and the whole read slows down.
#include <filesystem>

namespace brenvo {

// True when `path` lies on a rotational disk. False when it does not, and
// when the system cannot tell (network shares, memory file systems).
bool on_rotational_storage(const std::filesystem::path& path);

// The same, answered from a system block-device tree rooted at `sys_root`
// (normally "/sys"), so the reading can be tested on a fixture tree.
bool on_rotational_storage(const std::filesystem::path& path, const std::filesystem::path& sys_root);

}  // namespace brenvo
