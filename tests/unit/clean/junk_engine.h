#pragma once
// What the junk engine's tests share: a Windows profile laid out in a
// temporary folder, with the platform's Windows environment pointing into it,
// a fixed clock in Shanghai's time zone and the progress an engine reports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "backend/clean/junk.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/dir_walker.h"
#include "system/quarantine.h"

namespace brenvo::test {

struct Report {
    std::uint64_t done, total;
    std::string text;
    bool operator==(const Report&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "(" << r.done << "," << r.total << "," << r.text << ")";
}

// A Windows profile laid out in a temporary folder, with the platform's
// Windows environment pointing into it.
class JunkEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_windows_environment_for_testing(&env);
        set_clock_for_testing(&clock);
#ifndef _WIN32
        // The profile's drive holds every place cleaned (on Windows "C:" is
        // the system's drive).
        env.map_drive('C', tmp.path());
#endif
        local = tmp / "local";
        std::filesystem::create_directories(local);
        env.set("LOCALAPPDATA", text(local));
        data_root = tmp / "data";
        set_walk_protected_dir(data_root);
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
        fs::set_fs_step_hook_for_testing(nullptr);
        set_walk_protected_dir({});
        set_quarantine_group_for_testing(0, 0);
    }
    std::vector<std::string> categories(const JunkLocations& l) {
        std::vector<std::string> r;
        for (const auto& x : l) r.push_back(x.category);
        return r;
    }
    JunkProgress recorder() {
        return [this](std::uint64_t d, std::uint64_t t, std::string_view s) {
            reports.push_back({d, t, std::string(s)});
        };
    }

    WindowsEnvironment env;
    // The expected stamps are Shanghai times.
    ScopedTimeZone zone;
    FixedClock clock{std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours{1}};
    TempDir tmp;
    std::filesystem::path local, data_root;
    std::vector<Report> reports;
};

}  // namespace brenvo::test
