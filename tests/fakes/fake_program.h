#pragma once
// The test side of tests/child_programs/fake_program.cpp: registers it as the stand-in
// for Windows programs, writes its rules and reads what it recorded.
//
//   brenvo::test::FakePrograms fake;            // a folder of its own
//   fake.install();                             // every name of windows_tools()
//   fake.answer("powershell.exe", "Get-NetAdapter", {.stdout_bytes = "...", .exit_code = 0});
//   ... run the feature ...
//   auto calls = fake.calls();                  // program, arguments, stdin
//
// Rules are tried in the order added; the first whose program matches (case
// and ".exe" aside; "*" for any) and whose text is contained in the call's
// last argument (empty: any) answers. A call no rule matches prints nothing
// and exits with 0. The destructor unregisters every name it installed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace brenvo::test {

struct FakeReply {
    std::string stdout_bytes;
    std::string stderr_bytes;
    int exit_code = 0;  // 0..255
    int delay_ms = 0;
};

struct FakeCall {
    std::string program;  // as the caller named it
    std::vector<std::string> args;
    std::string stdin_bytes;
    // The last argument ("" without arguments): the script or command line.
    std::string last_arg() const { return args.empty() ? std::string() : args.back(); }
};

class FakePrograms {
public:
    FakePrograms();
    ~FakePrograms();
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    // The Windows programs the features start.
    static const std::vector<std::string>& windows_tools();
    // Registers the fake program as the stand-in for each name.
    void install(const std::vector<std::string>& names = windows_tools());

    // Adds a rule (the first match answers).
    void answer(const std::string& program, const std::string& match, const FakeReply& reply);
    void clear_rules();

    // Every call recorded since the start or the last clear_calls, in order.
    std::vector<FakeCall> calls() const;
    std::vector<FakeCall> calls_of(const std::string& program) const;
    void clear_calls();

    const std::filesystem::path& log_path() const { return log_; }
    const std::filesystem::path& rules_path() const { return rules_; }

private:
    void write_rules() const;

    TempDir dir_;
    std::filesystem::path log_;
    std::filesystem::path rules_;
    std::vector<std::string> installed_;
    struct Rule {
        std::string program;
        std::string match;
        std::filesystem::path stdout_file;
        std::filesystem::path stderr_file;
        int exit_code;
        int delay_ms;
    };
    std::vector<Rule> rules_list_;
};

// Windows has the programs the stand-ins replace: there a test of a missing
// one has the next start fail as the system fails it without the program.
void make_next_windows_program_missing();

}  // namespace brenvo::test
