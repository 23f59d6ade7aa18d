#pragma once
// The registry store's keys in memory and its file (private to the store):
//   {"format": "brenvo-registry", "version": 1, "HKCU": key, "HKLM64": key, "HKLM32": key}
// where a key is {"last_write": FILETIME, "values": [{"name", "type",
// "data": hex}...], "subkeys": {name: key, ...}}. The file is written and
// read as a stream, never as a whole document tree: that tree took several
// times the file's size in memory and most of the time of every read and
// write of a store of real size.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.h"
#include "platform/registry.h"

namespace brenvo {

struct StoreFileSignature {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    bool operator==(const StoreFileSignature&) const = default;
};

namespace registry_file {

struct Node {
    std::string name;
    std::string key;  // name_fold_key(name)
    std::uint64_t last_write = 0;
    std::vector<RegistryValue> values;
    std::vector<std::string> value_keys;  // name_fold_key of each value's name
    std::vector<Node> subkeys;            // sorted by key
};

struct Snapshot {
    Node roots[3];  // by RegistryRoot
    StoreFileSignature signature;
};

// The deepest key the file can hold within the JSON nesting every reader
// accepts: the document, then per key its object and the object of its
// subkeys, and below the deepest key its values array and one value. A
// deeper key is refused when it would be created, so the store never writes
// a file it cannot read back, and its tree is never deeper than this (the
// writer and the export recurse once per key).
constexpr std::size_t kMaxKeyDepth = (kMaxJsonDepth - 4) / 2;

// Splits a key path on "\" into names. One trailing "\" is allowed; a path
// with an empty name is an invalid parameter.
int parse_path(std::string_view path, std::vector<std::string>* names);
// The fold key of each name.
std::vector<std::string> fold_all(const std::vector<std::string>& names);

// The index of the value of that name in `n`, or n.values.size().
std::size_t value_index(const Node& n, std::string_view name);

// The file's text: JSON indented by one blank per level.
std::string text_of(const Snapshot& snap);

// The keys of a file's text into `snap` (its signature is left alone). An
// empty text when the text is a store file; else why it is not.
std::string read(std::string_view text, Snapshot* snap);

}  // namespace registry_file
}  // namespace brenvo
