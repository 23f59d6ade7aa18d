#pragma once
// The in-memory operation log: the newest 100 entries, newest first.
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace brenvo {

struct LogEntry {
    std::string level;  // "INFO", "WARN" or "ERROR"
    std::string message;
    LocalTime time;  // local time with its UTC offset, taken when built
};

constexpr std::size_t kLogCapacity = 100;

LogEntry log_entry_info(std::string message);
LogEntry log_entry_error(std::string message);
LogEntry log_entry_warn(std::string message);

void push_log_entry(std::deque<LogEntry>& log, LogEntry entry);

// "%Y-%m-%d %H:%M:%S"
std::string format_log_time(const LocalTime& t);

struct LogLine {
    std::string level;
    std::string message;
    std::string time;
};
void format_log_lines(const std::deque<LogEntry>& entries, std::vector<LogLine>& rows);

}  // namespace brenvo
