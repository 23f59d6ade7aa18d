#pragma once
// Text at the Windows API boundary: the program's text is UTF-8 everywhere,
// the API's is UTF-16 (wchar_t is 16 bits wide on Windows).
#include <filesystem>
#include <string>
#include <string_view>

namespace brenvo::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// std::filesystem converts narrow text with the ANSI code page on Windows;
// these convert it as UTF-8, as every path the program holds is.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& p);

}  // namespace brenvo::win
