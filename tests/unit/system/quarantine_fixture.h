#pragma once
// What the quarantine's tests share: a batch folder in a temporary folder, a
// fixed clock at one moment in Shanghai's time zone, and the names a folder
// holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "system/quarantine.h"

namespace brenvo::test {

// 2024-05-01 09:30:00.250 in Shanghai (the tests set TZ=Asia/Shanghai).
inline const std::chrono::system_clock::time_point kMoment =
    std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours{1} +
    std::chrono::minutes{30} + std::chrono::milliseconds{250};

inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        r.push_back(path_to_utf8(e.path().filename()));
    std::sort(r.begin(), r.end());
    return r;
}

// The path a UTF-8 text names (a plain std::string would be read in the ANSI
// code page on Windows).
inline std::filesystem::path P(const std::string& utf8) {
    return path_from_utf8(std::string_view(utf8));
}

class QuarantineTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_clock_for_testing(&clock);
        batch = tmp / "batch";
        std::filesystem::create_directories(batch);
    }
    void TearDown() override {
        set_clock_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
        fs::set_fs_step_hook_for_testing(nullptr);
    }
    void install(const fs::FsFaults& f) { fs::set_fs_faults_for_testing(&f); }
    std::string manifest() const { return read_file(batch / "manifest.jsonl"); }

    // The expected stamps are Shanghai times.
    ScopedTimeZone zone;
    FixedClock clock{kMoment};
    TempDir tmp;
    std::filesystem::path batch;
};

}  // namespace brenvo::test
