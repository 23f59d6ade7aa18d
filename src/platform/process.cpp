// The stand-ins for Windows programs and the injected start faults: the same
// table on every system, consulted before a real program is started.
#include "platform/process.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "base/unicode.h"
#include "platform/process_native.h"

namespace brenvo {
namespace {

constexpr int kStandinStartRetries = 4;

// A stand-in as the table keeps it: it sees the whole start, so that an
// executable stand-in can be told which program it replaces.
using StartStandin = std::function<ProcessResult(const ProcessStart& start)>;

struct StandinTable {
    std::mutex mu;
    std::map<std::string, StartStandin> standins;
    int fail_code = 0;
    int fail_count = 0;
};

StandinTable& table() {
    static StandinTable t;
    return t;
}

std::optional<StartStandin> find_standin(const std::string& program) {
    if (program.find('/') != std::string::npos) return std::nullopt;
    auto& t = table();
    std::lock_guard lock(t.mu);
    auto it = t.standins.find(program_standin_key(program));
    if (it == t.standins.end()) return std::nullopt;
    return it->second;
}

std::optional<OsError> take_injected_fault() {
    auto& t = table();
    std::lock_guard lock(t.mu);
    if (t.fail_count <= 0) return std::nullopt;
    --t.fail_count;
    return OsError{t.fail_code};
}

void register_start_standin(const std::string& name, StartStandin standin) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    t.standins[program_standin_key(name)] = std::move(standin);
}

}  // namespace

ProcessOutcome run_process(const ProcessStart& start) {
    if (auto fault = take_injected_fault()) return *fault;
    if (auto standin = find_standin(start.program)) return (*standin)(start);
    return native_process::run(start);
}

std::optional<OsError> start_process_detached(const ProcessStart& start) {
    if (auto fault = take_injected_fault()) return fault;
    if (auto standin = find_standin(start.program)) {
        (*standin)(start);
        return std::nullopt;
    }
    return native_process::start_detached(start);
}

BoundedRun start_process_bounded(const ProcessStart& start, std::chrono::milliseconds bound) {
    if (auto fault = take_injected_fault()) return BoundedRun{fault, std::nullopt};
    if (auto standin = find_standin(start.program))
        return BoundedRun{std::nullopt, (*standin)(start).exit_code};
    return native_process::start_bounded(start, bound);
}

void register_program_standin(const std::string& name, ProgramStandin standin) {
    register_start_standin(
        name, [standin = std::move(standin)](const ProcessStart& start) { return standin(start.args); });
}

void unregister_program_standin(const std::string& name) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    t.standins.erase(program_standin_key(name));
}

bool has_program_standin(const std::string& program) {
    return find_standin(program).has_value();
}

// "C:\Windows\System32\REG.EXE" and "reg" both give "reg".
std::string program_standin_key(const std::string& program) {
    std::string name = program;
    auto cut = name.find_last_of("\\/");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    name = ascii_lowered(name);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

void register_program_standin_executable(const std::string& name, const std::string& executable,
                                         std::vector<std::pair<std::string, std::string>> extra_env) {
    register_start_standin(name, [executable, extra_env](const ProcessStart& original) {
        // The caller's working directory may name a folder of the system the
        // program belongs to; the executable runs in ours.
        ProcessStart start;
        start.program = executable;
        start.args = original.args;
        start.extra_env = original.extra_env;
        start.extra_env.insert(start.extra_env.end(), extra_env.begin(), extra_env.end());
        start.extra_env.emplace_back(kStandinProgramEnvName, original.program);
        // Straight to the system: a Windows path to the executable must not
        // be taken for the name of another stand-in. Wine on a loaded machine
        // now and then refuses a start that works the next time (the system's
        // ERROR_INTERNAL_ERROR, about one start in several thousand), and a
        // detached start hides the failure: the test only saw no call. The
        // program stood for exists, so its start is tried again.
        auto outcome = native_process::run(start);
        for (int retry = 1; retry <= kStandinStartRetries && std::holds_alternative<OsError>(outcome);
             ++retry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * retry));
            outcome = native_process::run(start);
        }
        if (auto* r = std::get_if<ProcessResult>(&outcome)) return *r;
        // A stand-in cannot fail to start; a missing executable behaves like
        // a program that printed its error and failed.
        ProcessResult failed;
        failed.stderr_bytes = std::get<OsError>(outcome).text();
        failed.exit_code = 1;
        return failed;
    });
}

void fail_next_process_starts_for_testing(int code, int count) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    t.fail_code = code;
    t.fail_count = count;
}

}  // namespace brenvo
