#pragma once
// What the file layer's Windows parts share.
#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace brenvo::fs::win32 {

// The path as the API takes it: past MAX_PATH only with the "\\?\" prefix,
// and the text made normal first, as the API no longer cleans it then.
std::wstring api_path(const std::filesystem::path& p);

// Writes all `n` bytes, in as many calls as the system needs.
bool write_all(HANDLE h, const char* data, std::size_t n);

}  // namespace brenvo::fs::win32
