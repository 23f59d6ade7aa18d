#include "fakes/fake_program.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/utf8_path.h"

namespace brenvo::test {

FakePrograms::FakePrograms() : log_(dir_ / "calls.jsonl"), rules_(dir_ / "rules.json") {
    write_rules();
}

FakePrograms::~FakePrograms() {
    for (const auto& name : installed_) unregister_program_standin(name);
}

const std::vector<std::string>& FakePrograms::windows_tools() {
    static const std::vector<std::string> names = {
        "powershell.exe", "cmd",      "explorer.exe", "control.exe", "taskmgr.exe", "mmc.exe", "rundll32.exe",
        "reg.exe",        "netsh",    "ipconfig",     "arp",         "sfc",         "DISM",    "ping",
        "nslookup",       "tracert",  "route",        "chkdsk",      "w32tm",       "winmgmt", "lodctr",
        "pnputil",        "powercfg", "msiexec.exe",  "wsreset.exe",
    };
    return names;
}

void FakePrograms::install(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        register_program_standin_executable(
            name, path_to_utf8(test_tool("fake_program")),
            {{"BRENVO_FAKE_LOG", path_to_utf8(log_)}, {"BRENVO_FAKE_RULES", path_to_utf8(rules_)}});
        installed_.push_back(name);
    }
}

void FakePrograms::answer(const std::string& program, const std::string& match, const FakeReply& reply) {
    std::size_t n = rules_list_.size();
    Rule rule{program,
              match,
              dir_ / ("out-" + std::to_string(n)),
              dir_ / ("err-" + std::to_string(n)),
              reply.exit_code,
              reply.delay_ms};
    write_file(rule.stdout_file, reply.stdout_bytes);
    write_file(rule.stderr_file, reply.stderr_bytes);
    rules_list_.push_back(std::move(rule));
    write_rules();
}

void FakePrograms::clear_rules() {
    rules_list_.clear();
    write_rules();
}

void FakePrograms::write_rules() const {
    nlohmann::ordered_json rules = nlohmann::ordered_json::array();
    for (const auto& r : rules_list_) {
        nlohmann::ordered_json j;
        j["program"] = r.program;
        j["match"] = r.match;
        j["stdout"] = path_to_utf8(r.stdout_file);
        j["stderr"] = path_to_utf8(r.stderr_file);
        j["exit_code"] = r.exit_code;
        j["delay_ms"] = r.delay_ms;
        rules.push_back(std::move(j));
    }
    write_file(rules_, rules.dump(2));
}

std::vector<FakeCall> FakePrograms::calls() const {
    std::vector<FakeCall> out;
    std::istringstream lines(read_file(log_));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) {
            ADD_FAILURE() << "fake program log line is not JSON: " << line;
            continue;
        }
        out.push_back(FakeCall{j.value("program", std::string()), j.value("args", std::vector<std::string>{}),
                               j.value("stdin", std::string())});
    }
    return out;
}

std::vector<FakeCall> FakePrograms::calls_of(const std::string& program) const {
    std::vector<FakeCall> out;
    for (auto& c : calls())
        if (program_standin_key(c.program) == program_standin_key(program)) out.push_back(std::move(c));
    return out;
}

void FakePrograms::clear_calls() {
    write_file(log_, "");
}

void make_next_windows_program_missing() {
#ifdef _WIN32
    fail_next_process_starts_for_testing(oserr::kFileNotFound);
#endif
}

}  // namespace brenvo::test
