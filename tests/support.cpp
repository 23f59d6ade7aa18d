#include "support.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brenvo::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brenvo-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool use_shanghai_time() {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    return true;
}

void write_file(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::filesystem::path test_tool(const std::string& name) {
    return std::filesystem::path(BRENVO_TEST_BINARY_DIR) / "tools" / name;
}

}  // namespace brenvo::test
