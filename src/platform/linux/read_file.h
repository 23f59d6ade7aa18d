#pragma once
// Reads a whole file by read(2) until its end: /proc files report size 0, so
// no stat-sized read works on them. An unreadable file gives an empty text,
// and so does one that holds more than `max_bytes`: the reading stops there.
#include <cstddef>
#include <string>

namespace brenvo::linuxfs {

std::string read_whole_file(const std::string& path, std::size_t max_bytes);

}  // namespace brenvo::linuxfs
