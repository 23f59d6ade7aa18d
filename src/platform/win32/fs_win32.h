#pragma once
// What the file layer's Windows parts share.
#include <filesystem>
#include <string>

namespace brenvo::fs::win32 {

// The path as the API takes it: past MAX_PATH only with the "\\?\" prefix,
// and the text made normal first, as the API no longer cleans it then.
std::wstring api_path(const std::filesystem::path& p);

}  // namespace brenvo::fs::win32
