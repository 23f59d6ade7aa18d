#pragma once
// Paths from and to the program's text, which is UTF-8 everywhere.
// std::filesystem converts narrow text with the ANSI code page on Windows
// (path(std::string), path::string()); every path built from text or written
// as text goes through these instead, so a name outside that code page keeps
// its characters.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

std::filesystem::path path_from_utf8(std::string_view utf8);
// The same; on Linux the text becomes the path without a copy.
std::filesystem::path path_from_utf8(std::string&& utf8);
// The path as UTF-8; bytes or UTF-16 units that are not valid become U+FFFD.
std::string path_to_utf8(const std::filesystem::path& p);
// The path as UTF-8 only when every character converts as it is (bytes that
// are not UTF-8 on Linux, an unpaired UTF-16 surrogate on Windows do not):
// for text that must name the same file when read back.
std::optional<std::string> path_to_utf8_exact(const std::filesystem::path& p);
// The path as the program's text hands it to the system (a shell, a command
// line, an entry of a held folder): its own bytes here, so that a name that
// is not UTF-8 still names its file; UTF-8 text on Windows.
std::string path_to_system_text(const std::filesystem::path& p);

}  // namespace brenvo
