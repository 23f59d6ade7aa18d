#pragma once
// What the network tools' tests share: their fixtures (tool outputs as bytes)
// and the PowerShell command line the runner builds around a script.
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_program.h"
#include "support.h"
#include "test_paths.h"

namespace brenvo::test {

// Bytes of tests/fixtures/network/<name>, exactly as stored.
inline std::string network_fixture(const std::string& name) {
    return read_file(std::string(test_paths::fixtures_dir) + "/network/" + name);
}

// What powershell.exe receives for a script: the runner's wrapper makes its
// output UTF-8 and runs it as one block.
inline std::vector<std::string> powershell_arguments(std::string_view script) {
    std::string wrapped = "$OutputEncoding = [Console]::OutputEncoding = [System.Text.Encoding]::UTF8; & {\n";
    wrapped.append(script);
    wrapped += "\n}";
    return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", wrapped};
}

// A reply whose streams are fixture files ("" for none).
inline FakeReply fixture_reply(const std::string& stdout_file, const std::string& stderr_file = "",
                               int exit_code = 0) {
    FakeReply r;
    if (!stdout_file.empty()) r.stdout_bytes = network_fixture(stdout_file);
    if (!stderr_file.empty()) r.stderr_bytes = network_fixture(stderr_file);
    r.exit_code = exit_code;
    return r;
}

}  // namespace brenvo::test
