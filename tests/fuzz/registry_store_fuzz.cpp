// The registry store file. Any content either fails every read with the
// store's own error or loads; a loaded store that is changed writes a file
// that another store reads to exactly the same keys and values.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "platform/linux/registry_store.h"
#include "platform/os_error.h"

namespace {

using brenvo::RegistryTree;

bool same_tree(const RegistryTree& a, const RegistryTree& b) {
    if (a.path != b.path || a.name != b.name || a.last_write != b.last_write || a.values != b.values ||
        a.subkeys.size() != b.subkeys.size())
        return false;
    for (std::size_t i = 0; i < a.subkeys.size(); ++i)
        if (!same_tree(a.subkeys[i], b.subkeys[i])) return false;
    return true;
}

const std::filesystem::path& work_folder() {
    // On a memory file system where there is one: every run writes and syncs.
    static const std::filesystem::path dir = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("brenvo-fuzz-registry-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::filesystem::path file = work_folder() / "registry.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    constexpr RegistryRoot kRoots[] = {RegistryRoot::Hkcu, RegistryRoot::Hklm64, RegistryRoot::Hklm32};
    RegistryStore store(file, [] { return true; });
    RegResult<RegistryTree> first = store.read_tree(RegistryRoot::Hkcu, "");
    if (!first.ok()) {
        FUZZ_CHECK(first.error == regerr::kBadDatabase);
        for (RegistryRoot r : kRoots) FUZZ_CHECK(store.read_tree(r, "").error == regerr::kBadDatabase);
        return 0;
    }
    // Walk every key and value the way callers do.
    for (RegistryRoot r : kRoots) {
        RegResult<RegistryTree> t = store.read_tree(r, "");
        FUZZ_CHECK(t.ok());
        RegResult<RegistryKeyInfo> info = store.query_info(r, "");
        FUZZ_CHECK(info.ok() && info.value.subkey_count == t.value.subkeys.size() &&
                   info.value.value_count == t.value.values.size());
        for (std::uint32_t i = 0; i < info.value.value_count; ++i)
            FUZZ_CHECK(store.enum_value(r, "", i).ok());
    }

    bool created = false;
    FUZZ_CHECK(store.create_key(RegistryRoot::Hkcu, "Brenvo Fuzz", &created) == 0);
    FUZZ_CHECK(store.set_value(RegistryRoot::Hkcu, "Brenvo Fuzz", "v", 4, {1, 2, 3, 4}) == 0);
    RegistryStore reader(file, [] { return true; });
    for (RegistryRoot r : kRoots) {
        RegResult<RegistryTree> written = store.read_tree(r, "");
        RegResult<RegistryTree> read = reader.read_tree(r, "");
        FUZZ_CHECK(written.ok() && read.ok());
        FUZZ_CHECK(same_tree(written.value, read.value));
    }
    return 0;
}
