// The registry import of this machine (what `brenvo-reg import` runs) over
// generated .reg files: the file read, parsed and written into a fresh store,
// which is then read back by a fresh store object as another process would.
// Prints, per file, its values, size, the import's time and values per
// second, and the time of the first read of the written store.
//
//   bench_registry_import [values...]          default: 1000 10000 100000
//   bench_registry_import --write FILE VALUES  only writes a generated file
#include "platform/linux/registry_import.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/linux/registry_store.h"
#include "reg_files.h"

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool write_bytes(const fsys::path& file, const std::string& bytes) {
    return !brenvo::fs::write_whole_file(file, bytes, brenvo::fs::FileWrite::Truncate);
}

int run_one(const fsys::path& dir, int values) {
    const fsys::path reg = dir / ("values-" + std::to_string(values) + ".reg");
    if (!write_bytes(reg, brenvo::bench::utf16_file(brenvo::bench::generated_values_text(values)))) {
        std::fprintf(stderr, "cannot write %s\n", reg.c_str());
        return 1;
    }
    const fsys::path store_file = dir / ("store-" + std::to_string(values)) / "registry.json";

    const Clock::time_point start = Clock::now();
    const brenvo::fs::WholeFileRead bytes = brenvo::fs::read_whole_file(reg, brenvo::kRegImportFileMaxBytes);
    if (!bytes.bytes) {
        std::fprintf(stderr, "cannot read %s\n", reg.c_str());
        return 1;
    }
    brenvo::RegistryStore store(store_file, [] { return true; });
    const brenvo::RegImportOutcome r = brenvo::import_registry_bytes(store, *bytes.bytes);
    const double took = seconds_since(start);
    if (r.error != 0) {
        std::fprintf(stderr, "import failed: %s\n", r.message.c_str());
        return 1;
    }

    const Clock::time_point read_start = Clock::now();
    brenvo::RegistryStore reader(store_file, [] { return false; });
    const auto info = reader.query_info(brenvo::RegistryRoot::Hkcu, "Software\\BrenvoBench");
    const double read = seconds_since(read_start);
    if (!info.ok()) {
        std::fprintf(stderr, "the store does not read back\n");
        return 1;
    }
    std::printf(
        "%7d values  %6.1f MB .reg  %6.1f MB store  import %7.3f s  %9.0f values/s  first read %6.3f s\n",
        values, static_cast<double>(fsys::file_size(reg)) / 1e6,
        static_cast<double>(fsys::file_size(store_file)) / 1e6, took, values / took, read);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--write") {
        if (args.size() != 3) {
            std::fprintf(stderr, "usage: bench_registry_import --write FILE VALUES\n");
            return 2;
        }
        return write_bytes(args[1], brenvo::bench::utf16_file(
                                        brenvo::bench::generated_values_text(std::atoi(args[2].c_str()))))
                   ? 0
                   : 1;
    }
    std::vector<int> sizes;
    for (const auto& a : args) sizes.push_back(std::atoi(a.c_str()));
    if (sizes.empty()) sizes = {1000, 10000, 100000};

    const fsys::path dir =
        fsys::temp_directory_path() / ("brenvo-bench-import-" + std::to_string(::getpid()));
    fsys::create_directories(dir);
    int failed = 0;
    for (int values : sizes) failed |= run_one(dir, values);
    fsys::remove_all(dir);
    return failed;
}
