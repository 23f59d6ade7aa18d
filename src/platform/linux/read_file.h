#pragma once
// Reads a whole file by read(2) until its end: /proc files report size 0, so
// no stat-sized read works on them. An unreadable file gives an empty text.
#include <string>

namespace brenvo::linuxfs {

std::string read_whole_file(const std::string& path);

}  // namespace brenvo::linuxfs
