// The environment file beside the registry store: any content is either
// reported (with the file's path in front) and leaves the table as it was,
// or read whole, every variable then found again by its name with its value.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "platform/win_env.h"

namespace {

const std::filesystem::path& work_file() {
    static const std::filesystem::path file = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("brenvo-fuzz-environment-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d / "environment.json";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    {
        std::ofstream out(work_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    WindowsEnvironment env;
    env.set("KEPT", "1");
    const std::optional<std::string> problem = load_windows_environment_file(work_file(), env);
    if (problem) {
        FUZZ_CHECK(problem->rfind(work_file().string() + "：", 0) == 0);
        FUZZ_CHECK(env.variables().size() == 1 && env.get("KEPT") == "1");
        return 0;
    }
    for (const auto& [name, value] : env.variables()) {
        FUZZ_CHECK(!name.empty() && name.find('=') == std::string::npos);
        FUZZ_CHECK(env.get(name) == value);
    }
    return 0;
}
