#pragma once
// Helpers shared by the tests: temporary folders and file fixtures.
#include <filesystem>
#include <string>

namespace brenvo::test {

// A fresh folder under the system temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& p, const std::string& content);
std::string read_file(const std::filesystem::path& p);
// Puts the process on Shanghai time (+08:00), as the test command does, so a
// binary run on its own computes the same local times. Returns true, for use
// in a namespace-scope initialiser.
bool use_shanghai_time();
// Path of a helper program built from tests/tools/<name>.cpp.
std::filesystem::path test_tool(const std::string& name);

}  // namespace brenvo::test
