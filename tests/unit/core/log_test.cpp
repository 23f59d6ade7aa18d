#include "core/log.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support.h"

namespace brenvo {
namespace {

TEST(OperationLog, KeepsTheNewest100NewestFirst) {
    std::deque<LogEntry> log;
    for (int i = 1; i <= 150; ++i) push_log_entry(log, log_entry_info(std::to_string(i)));
    ASSERT_EQ(log.size(), 100u);
    EXPECT_EQ(log.front().message, "150");
    EXPECT_EQ(log.back().message, "51");
    for (std::size_t i = 0; i + 1 < log.size(); ++i)
        EXPECT_EQ(std::stoi(log[i].message), std::stoi(log[i + 1].message) + 1);
}

TEST(OperationLog, HoldsAtMost100) {
    const struct {
        int pushed;
        std::size_t kept;
    } cases[] = {{99, 99}, {100, 100}, {101, 100}};
    for (const auto& c : cases) {
        std::deque<LogEntry> log;
        for (int i = 1; i <= c.pushed; ++i) push_log_entry(log, log_entry_info(std::to_string(i)));
        EXPECT_EQ(log.size(), c.kept) << c.pushed;
        EXPECT_EQ(log.back().message, std::to_string(c.pushed - static_cast<int>(c.kept) + 1)) << c.pushed;
    }
}

TEST(OperationLog, LevelsAndUnchangedMessages) {
    EXPECT_EQ(log_entry_info("a").level, "INFO");
    EXPECT_EQ(log_entry_error("a").level, "ERROR");
    EXPECT_EQ(log_entry_warn("a").level, "WARN");
    EXPECT_EQ(log_entry_info("第一行\n第二行").message, "第一行\n第二行");
}

TEST(OperationLog, RowsReadNewestFirstWithSecondsTime) {
    // 2024-01-02 03:04:05.006 UTC, read in Shanghai (+08:00).
    test::ScopedTimeZone zone("Asia/Shanghai");
    FixedClock clock(std::chrono::system_clock::time_point(std::chrono::milliseconds(1704164645006)));
    set_clock_for_testing(&clock);
    std::deque<LogEntry> log;
    push_log_entry(log, log_entry_info("先"));
    push_log_entry(log, log_entry_error("后"));
    set_clock_for_testing(nullptr);

    std::vector<LogLine> rows;
    format_log_lines(log, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].level, "ERROR");
    EXPECT_EQ(rows[0].message, "后");
    EXPECT_EQ(rows[1].message, "先");
    // Same second: same text, push order kept.
    EXPECT_EQ(rows[0].time, "2024-01-02 11:04:05");
    EXPECT_EQ(rows[1].time, rows[0].time);
    EXPECT_EQ(log.front().time.utc_offset_minutes, 480);
}

}  // namespace
}  // namespace brenvo
